#pragma once
// The play commands every window uses: buttons, menus, hotkeys, channels,
// the station list and later windows all play through this one interface,
// so each command has one meaning wherever it comes from.

#include <string>

class TPlayListSource;

class TPlayCommands {
public:
    virtual ~TPlayCommands() = default;

    // The list that next, previous and the music entry walk; nullptr: none.
    virtual void SetPlayList(TPlayListSource *list) = 0;

    // Plays the station with this ID (a missing or empty record plays nothing).
    virtual void PlayById(int id) = 0;
    // Plays the list's current music entry, passing over missing files.
    virtual void PlayMusicEntry() = 0;
    // Plays addresses, one a line, under a title, with a player kind.
    virtual void PlayAddress(const std::string &addresses, const std::string &title, char kind) = 0;
    // Plays the lines of a text, keeping the current item's ID.
    virtual void PlayText(const std::string &text) = 0;
    // Plays the current item again from its first address.
    virtual void Play() = 0;
    // Pauses what can pause, resumes what is paused, else plays.
    virtual void PlayPause() = 0;
    virtual void Pause() = 0;
    // The user's stop: also cancels a pending reconnection.
    virtual void StopPlaying() = 0;
    virtual void PlayNext(int flag) = 0;
    virtual void PlayPrevious() = 0;

    virtual void SetVolume(int value) = 0;  // 0 to 100
    virtual void SetBalance(int value) = 0; // -100 to 100
    virtual void SetMuted(bool value) = 0;
    virtual int Volume() const = 0;
    virtual int Balance() const = 0;
    virtual bool Muted() const = 0;

    virtual bool IsPlaying() const = 0;   // something plays that can pause
    virtual bool HasDuration() const = 0; // a clip of known length, so it can seek
    // While the progress thumb is held, SeekTo only shows the time it points at.
    virtual void SetSeeking(bool value) = 0;
    virtual void SeekTo(double fraction) = 0;
    virtual double ProgressFraction() const = 0;

    // Greater than 0: a station; -1: the current music entry; 0: an address.
    virtual int CurPlayID() const = 0;
};
