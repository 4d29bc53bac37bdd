#pragma once
// What playback asks of the list it walks: the next and previous entries,
// and the current music entry. The station list window and its music list
// box answer it; playback never sees either window.

#include <string>

class TPlayListSource {
public:
    virtual ~TPlayListSource() = default;
    // The next or previous entry: a station ID, -1 for a music entry, 0 none.
    virtual int NextItem(int flag) = 0;
    virtual int PrevItem() = 0;
    // The path of the current music entry, empty when there is none.
    virtual std::string CurrentMusicPath() = 0;
};
