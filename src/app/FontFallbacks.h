#pragma once

// The captions ask for "微软雅黑" (Microsoft YaHei), which only Windows has.
// Registers Chinese fonts of other systems as its substitutes, so the
// captions keep a Chinese face there instead of whatever the font matcher
// takes first. Call once, after the QApplication exists.
void installFontFallbacks();
