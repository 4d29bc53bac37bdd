#pragma once
// The sound cards' mixers as a tree of destinations, their source lines and
// the lines' controls; a line's volume, mute and recording selection read
// and set; line and control changes reported. Below it, the rules by which
// the recorder pairs recording devices with mixers, names sources and picks
// the source to record from.

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/MixerService.h"

using TMixerControls = std::vector<TMixerControl>;

struct TMixerConnection {
    TMixerLine Line;
    TMixerControls Controls;
};
using TMixerConnections = std::vector<TMixerConnection>;

struct TMixerDestination {
    TMixerLine Line;
    TMixerControls Controls;
    TMixerConnections Connections;
};
using TMixerDestinations = std::vector<TMixerDestination>;

// Sender, the mixer (its id here), the line or control id.
using TMixerChange = std::function<void(QObject *Sender, int MixerH, std::uint32_t ID)>;

struct TLineLevel {
    int Left = -1;
    int Right = -1;
    int Mute = -1; // mute, or selection when FromSelection
    bool Stereo = false;
    bool VolDisabled = true;
    bool MuteDisabled = true;
    bool FromSelection = false;
};

class TAudioMixer : public QObject {
    Q_OBJECT
public:
    // Without a service the sound server's is used.
    explicit TAudioMixer(QObject *owner = nullptr, std::unique_ptr<TMixerService> service = nullptr);
    ~TAudioMixer() override;

    int MixerCount() const { return mixerCount_; }
    int MixerId() const { return mixerId_; }
    // Opens mixer `value`; values outside the mixers there are change nothing.
    void SetMixerId(int value);
    const std::string &Manufacturer() const { return manufacturer_; }
    std::uint16_t ProductId() const { return caps_.wPid; }
    std::uint32_t DriverVersion() const { return caps_.vDriverVersion; }
    const std::string &ProductName() const { return caps_.szPname; }
    int NumberOfLine() const { return static_cast<int>(caps_.cDestinations); }
    const TMixerDestinations &Destinations() const { return destinations_; }

    // `connection` -1 is the destination line itself. False when there is no such line.
    bool ReadLineLevel(int destination, int connection, TLineLevel &level);
    // -1 leaves an item as it is; a right volume of -1 is the left one.
    bool WriteLineLevel(int destination, int connection, int mute, int left, int right);
    // Sets the connection's item of its destination's selection control (1
    // selects it, alone on a one-of-many control); false when there is none.
    bool WriteSelection(int destination, int connection, int value);
    // The capture device a connection of the open mixer records from.
    std::string CaptureDeviceOf(int destination, int connection) const;

    // The mixer the user prefers for recording; -1 when none.
    int PreferredMixer() const { return service_->PreferredMixer(); }
    TMixerService &Service() { return *service_; }

    TMixerChange OnLineChange;
    TMixerChange OnControlChange;

private:
    void CloseMixer();
    void ReadTree();
    const TMixerLine *PickLine(int destination, int connection, const TMixerControls **controls) const;
    // The item of `lineId` in a list control's texts; -1 when absent.
    int ListItemOf(const TMixerControl &control, std::uint32_t lineId, int channels) const;
    bool Selection(int destination, int connection, int value, bool write, TLineLevel *level);

    std::unique_ptr<TMixerService> service_;
    int mixerCount_ = 0;
    int mixerId_ = -1;
    TMixerCaps caps_;
    std::string manufacturer_;
    TMixerDestinations destinations_;
};

// "Microsoft" for manufacturer 1, else the number and " = Unknown".
std::string ManufacturerName(std::uint16_t mid);

// For each device, the mixer it is paired with (-1: none): walking the
// mixers in order, where the k-th device's name equals the k-th mixer's, the
// next unpaired device takes that mixer.
std::vector<int> PairDevicesWithMixers(const std::vector<std::string> &devices,
                                       const std::vector<std::string> &mixers);

// What the source lists show for a source line's name.
std::string ConnectionDisplayName(const std::string &name);

// The source of `destination` to record from, or -1.
int DefaultConnection(const TMixerDestination &destination);
