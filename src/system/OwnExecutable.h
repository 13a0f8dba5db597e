#pragma once

#include <QString>

// This program's own executable, known also before the application object
// exists where the platform tells it (Linux: /proc/self/exe), since the
// configuration's place and the one-copy check come first there.
namespace OwnExecutable {

// The executable's absolute path, links resolved.
QString path();
// The folder it lies in.
QString folder();

} // namespace OwnExecutable
