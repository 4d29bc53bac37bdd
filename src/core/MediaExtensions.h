#pragma once
// Which file extensions each player family plays, for classifying addresses
// and for choosing music files. Runs of ".ext" ended by "."; searched as text
// so that only whole items match. The Windows Media list is searched first,
// so extensions in both go there.

extern const char *const WindowsMediaExtensions;
extern const char *const RealExtensions;
