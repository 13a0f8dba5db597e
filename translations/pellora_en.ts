<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>ConfigStore</name>
    <message>
        <source>配置文件</source>
        <translation>Settings file</translation>
    </message>
    <message>
        <source>程序所在的文件夹不能写入，设置从现在起保存在：%1</source>
        <translation>The program&apos;s folder cannot be written to. Settings are saved from now on in: %1</translation>
    </message>
    <message>
        <source>配置文件无法读取，已移到：%1
设置按程序中的内容重新保存。</source>
        <translation>The settings file could not be read and was moved to: %1
The settings were saved again as Pellora holds them.</translation>
    </message>
    <message>
        <source>配置文件无法读取，已移到：%1
现在使用默认设置。</source>
        <translation>The settings file could not be read and was moved to: %1
Pellora now uses the default settings.</translation>
    </message>
    <message>
        <source>设置无法保存到：%1
%2
程序中的更改在退出后不会保留。</source>
        <translation>Settings cannot be saved to: %1
%2
Changes made now will be lost when Pellora quits.</translation>
    </message>
    <message>
        <source>配置文件是只读的，设置从现在起保存在：%1</source>
        <translation>The settings file is read-only. Settings are saved from now on in: %1</translation>
    </message>
</context>
<context>
    <name>ConfigWatcher</name>
    <message>
        <source>配置文件</source>
        <translation>Settings file</translation>
    </message>
    <message>
        <source>配置文件在程序外被修改，但无法读取：%1
按键保持原样。上次能读取的版本保存在：%2</source>
        <translation>The settings file was changed outside Pellora and cannot be read: %1
The keys stay as they were. The last version that could be read is kept in: %2</translation>
    </message>
</context>
<context>
    <name>DesktopEntry</name>
    <message>
        <source>找不到终端程序</source>
        <translation>No terminal found</translation>
    </message>
    <message>
        <source>“%1”要在终端中运行，但没有找到终端程序。请设置 TERMINAL 环境变量，或安装一个终端程序。</source>
        <translation>“%1” runs in a terminal, but no terminal program was found. Set the TERMINAL environment variable, or install a terminal program.</translation>
    </message>
</context>
<context>
    <name>DesktopHotkeys</name>
    <message>
        <source>此桌面不提供全局快捷键服务：热键只在 X11 窗口获得焦点时有效。</source>
        <translation>This desktop offers no global shortcuts service: hotkeys work only while an X11 window has the focus.</translation>
    </message>
</context>
<context>
    <name>KeyHistory</name>
    <message>
        <source>在窗口中按 Ctrl+Z 可以恢复。</source>
        <translation>Press Ctrl+Z in the window to bring it back.</translation>
    </message>
    <message>
        <source>更改按键</source>
        <translation>Change keys</translation>
    </message>
</context>
<context>
    <name>KeyMenu</name>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>打开所在文件夹</source>
        <translation>Show in folder</translation>
    </message>
    <message>
        <source>复制全路径</source>
        <translation>Copy full path</translation>
    </message>
    <message>
        <source>粘贴</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>属性…</source>
        <translation>Properties…</translation>
    </message>
</context>
<context>
    <name>KeyOptionsDialog</name>
    <message>
        <source>按键属性</source>
        <translation>Key properties</translation>
    </message>
    <message>
        <source>参数：</source>
        <translation>Arguments:</translation>
    </message>
    <message>
        <source>工作文件夹：</source>
        <translation>Working folder:</translation>
    </message>
    <message>
        <source>…</source>
        <translation>…</translation>
    </message>
    <message>
        <source>已经在运行时，把它的窗口提到前面</source>
        <translation>When it is already running, bring its window forward</translation>
    </message>
    <message>
        <source>以管理员身份运行</source>
        <translation>Run as administrator</translation>
    </message>
    <message>
        <source>不显示控制台窗口</source>
        <translation>No console window</translation>
    </message>
    <message>
        <source>这个键没有绑定目标。</source>
        <translation>This key is not bound.</translation>
    </message>
    <message>
        <source>留空时和以前一样：程序在 Pellora 自己的当前文件夹中启动。填写的文件夹在启动时必须存在。</source>
        <translation>Empty: as before, the program starts in Pellora&apos;s own current folder. A folder given here must exist when the key starts the program.</translation>
    </message>
    <message>
        <source>网址由浏览器打开：参数和启动方式对它不起作用。</source>
        <translation>An address opens in the browser: arguments and start options do not apply to it.</translation>
    </message>
    <message>
        <source>文档由它的默认程序打开：参数和启动方式对它不起作用。</source>
        <translation>A document opens in its default application: arguments and start options do not apply to it.</translation>
    </message>
    <message>
        <source>文件夹在文件管理器中打开：参数和启动方式对它不起作用。</source>
        <translation>A folder opens in the file manager: arguments and start options do not apply to it.</translation>
    </message>
    <message>
        <source>这个键没有可以启动的程序。</source>
        <translation>This key has no program to start.</translation>
    </message>
    <message>
        <source>参数：%1</source>
        <translation>Arguments: %1</translation>
    </message>
    <message>
        <source>工作文件夹：%1</source>
        <translation>Working folder: %1</translation>
    </message>
    <message>
        <source>已在运行时把它的窗口提到前面</source>
        <translation>Brings its window forward when already running</translation>
    </message>
    <message>
        <source>引号没有配对（或行尾是单独的反斜杠）：补全后才能保存。</source>
        <translation>A quote is not closed (or the line ends in a lone backslash): complete it to save.</translation>
    </message>
    <message>
        <source>像命令行一样用空格分隔；含空格的参数放在引号里，反斜杠取下一个字符本身。</source>
        <translation>Separated by blanks as on a command line; put an argument with blanks in quotes; a backslash takes the next character as it is.</translation>
    </message>
    <message numerus="yes">
        <source>程序将收到 %n 个参数：</source>
        <translation>
            <numerusform>The program gets %n argument:</numerusform>
            <numerusform>The program gets %n arguments:</numerusform>
        </translation>
    </message>
    <message>
        <source>工作文件夹</source>
        <translation>Working folder</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>KeyToolTip</name>
    <message>
        <source>小键盘 %1</source>
        <translation>Keypad %1</translation>
    </message>
    <message>
        <source>主键盘 %1</source>
        <translation>Key %1</translation>
    </message>
    <message>
        <source>热键已被其他程序占用</source>
        <translation>Hotkey taken by another program</translation>
    </message>
    <message>
        <source>绑定的目标现在找不到：%1</source>
        <translation>The bound target is missing: %1</translation>
    </message>
    <message>
        <source>未绑定：把文件、文件夹或网址拖放到这里，或复制后右键选择“粘贴”</source>
        <translation>Not bound: drop a file, folder or web address here, or copy one and choose “Paste” from the right-click menu</translation>
    </message>
    <message>
        <source>热键 %1：%2</source>
        <translation>Hotkey %1: %2</translation>
    </message>
    <message>
        <source>按 %1 也可粘贴剪贴板中的路径或网址</source>
        <translation>Press %1 to bind the path or address on the clipboard</translation>
    </message>
    <message>
        <source>热键：无（勾选 Alt 或 Ctrl 即设为热键）</source>
        <translation>Hotkey: none (tick Alt or Ctrl to set one)</translation>
    </message>
    <message>
        <source>热键：%1</source>
        <translation>Hotkey: %1</translation>
    </message>
    <message>
        <source>未勾选 Alt、Ctrl：在任何程序中按小键盘 %1 都会打开它</source>
        <translation>Neither Alt nor Ctrl ticked: keypad %1 opens it from any program</translation>
    </message>
    <message>
        <source>在任何程序中按下即可打开</source>
        <translation>Press it in any program to open the target</translation>
    </message>
    <message>
        <source>桌面设定的触发键：%1</source>
        <translation>Trigger set by the desktop: %1</translation>
    </message>
    <message>
        <source>已交给桌面的全局快捷键服务，桌面尚未报告触发键</source>
        <translation>Handed to the desktop&apos;s global shortcuts; the desktop has not reported the trigger yet</translation>
    </message>
    <message>
        <source>未勾选 Alt、Ctrl：热键是小键盘 %1 本身</source>
        <translation>Neither Alt nor Ctrl ticked: the hotkey is keypad %1 itself</translation>
    </message>
    <message>
        <source>桌面不接受热键：这个热键不能用，单击按键仍可打开</source>
        <translation>The desktop does not accept hotkeys: this hotkey cannot be used. Clicking the key still opens it</translation>
    </message>
    <message>
        <source>Num Lock 已关闭：小键盘现在发出方向键，这个热键不会响应；打开 Num Lock 即可</source>
        <translation>Num Lock is off: the keypad now sends arrow keys and this hotkey does not respond. Turn Num Lock on</translation>
    </message>
</context>
<context>
    <name>Launcher</name>
    <message>
        <source>没有启动</source>
        <translation>Not started</translation>
    </message>
    <message>
        <source>按键的工作文件夹不存在：%1
%2 没有启动。</source>
        <translation>The key&apos;s working folder does not exist: %1
%2 was not started.</translation>
    </message>
</context>
<context>
    <name>LayoutFile</name>
    <message>
        <source>文件无法读取：%1</source>
        <translation>The file cannot be read: %1</translation>
    </message>
    <message>
        <source>文件太大，不是布局文件。</source>
        <translation>The file is too big to be a layout.</translation>
    </message>
    <message>
        <source>文件已损坏，不是完整的 XML：%1</source>
        <translation>The file is damaged, it is not complete XML: %1</translation>
    </message>
    <message>
        <source>文件是空的</source>
        <translation>the file is empty</translation>
    </message>
    <message>
        <source>这个文件不是 Pellora 的布局或配置文件（根元素是 %1）。</source>
        <translation>This file is not a Pellora layout or settings file (its root element is %1).</translation>
    </message>
</context>
<context>
    <name>LayoutMenu</name>
    <message>
        <source>（空）</source>
        <translation>(empty)</translation>
    </message>
    <message>
        <source>%1：%2 → %3</source>
        <translation>%1: %2 → %3</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>布局</source>
        <translation>Layout</translation>
    </message>
    <message>
        <source>导出布局…</source>
        <translation>Export layout…</translation>
    </message>
    <message>
        <source>导入布局…</source>
        <translation>Import layout…</translation>
    </message>
    <message>
        <source>恢复备份…</source>
        <translation>Restore a backup…</translation>
    </message>
    <message>
        <source>导出布局</source>
        <translation>Export layout</translation>
    </message>
    <message>
        <source>导入布局</source>
        <translation>Import layout</translation>
    </message>
    <message>
        <source>Pellora 布局 (*.xml config);;所有文件 (*)</source>
        <translation>Pellora layouts (*.xml config);;All files (*)</translation>
    </message>
    <message>
        <source>布局无法写入：%1
%2</source>
        <translation>The layout cannot be written: %1
%2</translation>
    </message>
    <message>
        <source>布局已导出到：%1</source>
        <translation>Layout exported to: %1</translation>
    </message>
    <message>
        <source>导入 %1 将改变这些按键：

%2

导入吗?</source>
        <translation>Importing %1 changes these keys:

%2

Import it?</translation>
    </message>
    <message>
        <source>导入</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>没有导入，按键保持原样。
%1
%2</source>
        <translation>Nothing was imported; the keys stay as they were.
%1
%2</translation>
    </message>
    <message>
        <source>布局中的按键与现在的相同，没有改变。</source>
        <translation>The layout holds the same keys as now; nothing changed.</translation>
    </message>
    <message>
        <source>已导入布局，%1 个按键改变。</source>
        <translation>Layout imported: %1 key(s) changed.</translation>
    </message>
    <message>
        <source>恢复备份</source>
        <translation>Restore a backup</translation>
    </message>
    <message>
        <source>还没有备份。按键改变之前，原来的设置会自动备份到：%1</source>
        <translation>There are no backups yet. Before the keys change, the settings as they were are kept in: %1</translation>
    </message>
    <message>
        <source>%1.  %2    %3 个按键</source>
        <translation>%1.  %2    %3 key(s)</translation>
    </message>
    <message>
        <source>选择要恢复的版本（按键改变之前自动保存）：</source>
        <translation>Choose the version to restore (each was kept before the keys changed):</translation>
    </message>
    <message>
        <source>恢复</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>这个备份无法读取，按键保持原样。
%1
%2</source>
        <translation>This backup cannot be read; the keys stay as they were.
%1
%2</translation>
    </message>
    <message>
        <source>已恢复 %1 的备份。</source>
        <translation>The backup of %1 is restored.</translation>
    </message>
</context>
<context>
    <name>PortalShortcut</name>
    <message>
        <source>主键盘 %1</source>
        <translation>Key %1</translation>
    </message>
    <message>
        <source>小键盘 %1</source>
        <translation>Keypad %1</translation>
    </message>
    <message>
        <source>显示/隐藏窗口</source>
        <translation>Show or hide the window</translation>
    </message>
    <message>
        <source>显示/隐藏窗口（小键盘）</source>
        <translation>Show or hide the window (keypad)</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>快捷键 %1</source>
        <translation>Shortcut %1</translation>
    </message>
    <message>
        <source>（%1）</source>
        <translation> (%1)</translation>
    </message>
</context>
<context>
    <name>ProgramWindows</name>
    <message>
        <source>Wayland 桌面不允许一个程序把别的程序的窗口提到前面。</source>
        <translation>A Wayland desktop does not let one program bring another program&apos;s window forward.</translation>
    </message>
</context>
<context>
    <name>PushButton</name>
    <message>
        <source>无法粘贴</source>
        <translation>Nothing to paste</translation>
    </message>
    <message>
        <source>剪贴板里不是文件、文件夹的路径或网址，按键没有改变。</source>
        <translation>The clipboard holds no path of a file or folder and no web address. The key was not changed.</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>File not found</translation>
    </message>
    <message>
        <source>%1
已不在原处，这个键暂时停用。文件回来后，把它重新拖放到键上即可。</source>
        <translation>%1
is no longer there, so this key is disabled for now. When the file is back, drop it on the key again.</translation>
    </message>
</context>
<context>
    <name>ScriptPathSettingDialog</name>
    <message>
        <source>Environment Setting</source>
        <translation>Python Interpreter</translation>
    </message>
    <message>
        <source>PythonX.exe路径:</source>
        <translation>Python interpreter:</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>Choose the Python Interpreter</translation>
    </message>
    <message>
        <source>python (*.exe)</source>
        <translation>Python (*.exe)</translation>
    </message>
    <message>
        <source>python (python*);;All files (*)</source>
        <translation>Python (python*);;All files (*)</translation>
    </message>
</context>
<context>
    <name>Widget</name>
    <message>
        <source>Tallisk</source>
        <translation>Tallisk</translation>
    </message>
    <message>
        <source>主

键

盘</source>
        <translation>M
A
I
N</translation>
    </message>
    <message>
        <source>小

键

盘</source>
        <translation>K
E
Y
P
A
D</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>Choose the Python Interpreter</translation>
    </message>
    <message>
        <source>python (*.exe)</source>
        <translation>Python (*.exe)</translation>
    </message>
    <message>
        <source>python (python*);;All files (*)</source>
        <translation>Python (python*);;All files (*)</translation>
    </message>
    <message>
        <source>隐藏小键盘</source>
        <translation>Hide keypad</translation>
    </message>
    <message>
        <source>显示小键盘</source>
        <translation>Show keypad</translation>
    </message>
    <message>
        <source>开机启动</source>
        <translation>Start at log-on</translation>
    </message>
    <message>
        <source>禁止开机启动</source>
        <translation>Don&apos;t start at log-on</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>设置Python路径</source>
        <translation>Python interpreter…</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>清空所有设置</source>
        <translation>Clear all keys…</translation>
    </message>
    <message>
        <source>删除后,数据不可恢复，确定删除吗?</source>
        <translation>Clear every key? This cannot be undone.</translation>
    </message>
    <message>
        <source>重置系统参数</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Clear all keys</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>这些键的数字和勾选框标为红色：换一个组合，或关闭占用它的程序。</source>
        <translation>Their numbers and ticked boxes are shown in red: choose another combination, or close the program that holds it.</translation>
    </message>
    <message>
        <source>窗口可以从托盘图标打开，托盘菜单里也有“退出”。</source>
        <translation>The window opens from the tray icon, and the tray menu also has “Quit”.</translation>
    </message>
    <message>
        <source>显示/隐藏窗口</source>
        <translation>Show or hide the window</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>重做</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>所有按键的设置已清空。</source>
        <translation>Every key was cleared.</translation>
    </message>
    <message>
        <source>系统参数已重置，所有按键已清空。</source>
        <translation>Settings were reset and every key was cleared.</translation>
    </message>
</context>
</TS>
