#pragma once

#include <memory>

// The implementation of a platform seam in use: the platform's own, made by
// the seam's private createPlatform() on first use and kept for the life of
// the process, unless a test has installed another.
//
//   class Seam : public PlatformSeam<Seam> {
//       friend class PlatformSeam<Seam>;
//       static Seam *createPlatform(); // defined in Seam_win.cpp / Seam_xdg.cpp
//   };
template <typename Seam>
class PlatformSeam
{
public:
    static Seam *instance()
    {
        if (installed())
            return installed();
        static const std::unique_ptr<Seam> platform(Seam::createPlatform());
        return platform.get();
    }
    // Tests install a recording implementation; nullptr restores the platform's.
    static void setInstance(Seam *seam) { installed() = seam; }

private:
    static Seam *&installed()
    {
        static Seam *seam = nullptr;
        return seam;
    }
};
