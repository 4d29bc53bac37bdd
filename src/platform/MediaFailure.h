#pragma once
// Why a clip could not be played, or stopped playing, as far as a media
// control can tell; the hosts show it and write it to the log.

enum class TMediaFailure {
    None,
    Refused,     // nothing listens at the address
    NotFound,    // the server or the file system has no such item
    TimedOut,    // the server accepted but sent nothing in time
    Unsupported, // the address or its content is of no format that can be played
    Lost,        // the clip played and its connection ended
    NoEngine,    // the media engine could not be started
    Other,
};
