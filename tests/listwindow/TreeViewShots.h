#pragma once
// What a station tree view shows, read from its pixels.

class TRadioTreeView;
class TStationNode;

// Whether the view draws an expand button in front of the node's row: a pixel
// of that branch area that stands out from the row's background.
bool ShowsExpandButton(TRadioTreeView &view, const TStationNode *node);
