#pragma once
// Where playback shows video: the video window lends its panel for the
// player and is shown or hidden with the video. Without a surface playback
// runs all the same and shows no video (a player is then a hidden widget of
// its own).

#include <string>

class QWidget;
class TPlayer;

class TVideoSurface {
public:
    virtual ~TVideoSurface() = default;
    // The widget a new player is placed in.
    virtual QWidget *VideoPanel() = 0;
    // The player has video to show.
    virtual void ShowVideo(TPlayer &player) = 0;
    // There is no video (or it is not wanted).
    virtual void HideVideo() = 0;
    virtual void SetVideoTitle(const std::string &title) = 0;
};
