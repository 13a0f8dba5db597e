# A Windows program runs only with its DLLs beside it. pellora_deploy_windows()
# copies them next to the target's executable after each link, so the build
# folder is laid out as it is shipped:
#   Qt5<Module>.dll, <plugin type>/<plugin>.dll, and the MinGW runtime.
# It also writes <target>.files beside the executable: the executable and every
# file copied, one relative path a line. INSTALL adds install rules for the
# same files, laid out the same way under DESTINATION (what the packages hold).
#
#   pellora_deploy_windows(Pellora [INSTALL DESTINATION .]
#     QT_MODULES Core Gui Widgets Xml
#     PLUGINS QWindowsIntegrationPlugin QWindowsVistaStylePlugin QJpegPlugin)

# The compiler knows where its own runtime lives; ask it rather than guess.
function(pellora_mingw_runtime_dlls out)
  set(dlls)
  foreach(name libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name}
      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "The MinGW runtime ${name} was not found by ${CMAKE_CXX_COMPILER}")
    endif()
    get_filename_component(path "${path}" REALPATH)
    list(APPEND dlls "${path}")
  endforeach()
  set(${out} ${dlls} PARENT_SCOPE)
endfunction()

function(pellora_deploy_windows target)
  cmake_parse_arguments(D "INSTALL" "DESTINATION" "QT_MODULES;PLUGINS" ${ARGN})
  set(dir $<TARGET_FILE_DIR:${target}>)
  set(files)
  set(listed $<TARGET_FILE_NAME:${target}>)
  foreach(module ${D_QT_MODULES})
    list(APPEND files $<TARGET_FILE:Qt5::${module}>)
    list(APPEND listed $<TARGET_FILE_NAME:Qt5::${module}>)
  endforeach()
  pellora_mingw_runtime_dlls(runtime)
  list(APPEND files ${runtime})
  foreach(dll ${runtime})
    get_filename_component(name ${dll} NAME)
    list(APPEND listed ${name})
  endforeach()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${files} ${dir}
    VERBATIM)
  foreach(plugin ${D_PLUGINS})
    get_target_property(type Qt5::${plugin} QT_PLUGIN_TYPE)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/${type}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Qt5::${plugin}> ${dir}/${type}
      VERBATIM)
    list(APPEND listed ${type}/$<TARGET_FILE_NAME:Qt5::${plugin}>)
  endforeach()
  if(D_INSTALL)
    install(TARGETS ${target} RUNTIME DESTINATION ${D_DESTINATION})
    install(FILES ${files} DESTINATION ${D_DESTINATION})
    foreach(plugin ${D_PLUGINS})
      get_target_property(type Qt5::${plugin} QT_PLUGIN_TYPE)
      install(FILES $<TARGET_FILE:Qt5::${plugin}> DESTINATION ${D_DESTINATION}/${type})
    endforeach()
    # The executable and DLLs carry no debugging sections in a package.
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
      file(GLOB_RECURSE binaries \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${D_DESTINATION}/*.dll\"
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${D_DESTINATION}/*.exe\")
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \${binaries} COMMAND_ERROR_IS_FATAL ANY)
    endif()")
  endif()
  list(JOIN listed "\n" content)
  file(GENERATE OUTPUT ${dir}/${target}.files CONTENT "${content}\n")
endfunction()
