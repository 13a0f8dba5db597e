#pragma once

#include "system/PlatformSeam.h"

class QTextCodec;

// The code page that programs of the system write "plain" text in: Windows'
// ANSI code page, the locale's character set elsewhere. Notepad saves a file
// as "ANSI" in it without changing what its XML declaration says.
class SystemCodePage : public PlatformSeam<SystemCodePage>
{
public:
    virtual ~SystemCodePage() = default;
    // Null when the system's code page has no codec.
    virtual QTextCodec *codec() const = 0;

private:
    friend class PlatformSeam<SystemCodePage>;
    static SystemCodePage *createPlatform();
};
