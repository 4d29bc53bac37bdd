#pragma once
// What playback shows through the main window: state and speed texts, the
// elapsed time, the station's name, the play-state face, the tray animation
// and the countdowns that playing restarts.

#include <string>

class TPlayDisplay {
public:
    virtual ~TPlayDisplay() = default;
    virtual void SetStateText(const std::string &text) = 0;
    virtual void SetSpeedText(const std::string &text) = 0;
    // The elapsed time as text and as digits.
    virtual void SetElapsedText(const std::string &text) = 0;
    // The digits alone (while the progress thumb is held).
    virtual void SetElapsedDigits(const std::string &text) = 0;
    virtual void ShowName(const std::string &title, const std::string &hint) = 0;
    virtual void ShowPlayState(int face) = 0; // 0 opening, 1 playing, 2 paused, 3 stopped
    virtual void SetTrayActive(bool active, int intervalMs) = 0;
    virtual void PlaceProgressThumb(double fraction) = 0;
    virtual bool MainWindowShown() const = 0;
    virtual void SetMemoryTrimCountdown(int ticks) = 0;
    virtual int InfoBarCountdown() const = 0;
    virtual void SetInfoBarCountdown(int ticks) = 0;
};
