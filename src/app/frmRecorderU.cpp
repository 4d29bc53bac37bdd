/*
 * Records sound from a chosen mixer source into a WAV or MP3 file, keeps the list of recordings in
 * RecLog.txt inside the chosen folder, and offers play, file info, save-as (with WAV to MP3
 * conversion), clearing and a hardware report. Settings are read in the constructor and written on
 * every close. A recording runs btnStartClick → BeginRecording → the capture's OnData → OnData,
 * which writes MP3 chunks or counts WAV bytes, checks the file is still there and watches the
 * stream title; EndRecording stops it. The Stop button's enabled state is the shared "recording"
 * flag that every one of these steps tests.
 */
#include "app/frmRecorderU.h"

#include "appearance/LanguageU.h"
#include "appearance/MessageBoxes.h"
#include "core/CommonU.h"
#include "core/GlobalUnit.h"
#include "core/IniFile.h"
#include "core/LogU.h"
#include "core/MessageTable.h"
#include "core/TextLines.h"
#include "platform/Browser.h"
#include "platform/FolderPicker.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// Message numbers handed to Msg for the translated texts of this window.
enum TMessage {
    msgRecorder = 99,
    msgWaveFiles = 101,
    msgMp3Files = 102,
    msgSaveGauge = 103,
    msgSaveLocation = 104,
    msgBit = 106,
    msgMono = 107,
    msgStereo = 108,
    msgPhone = 109,
    msgFM = 110,
    msgCD = 111,
    msgSelectDir = 112,
    msgReallyDelete = 113,
    msgAllFiles = 50,
};

// All recorder keys live in this ini section; RecLog is the list file kept inside the recording
// folder itself.
constexpr const char *Section = "Record";
constexpr const char *RecLog = "RecLog.txt";
// Traced through AttributeRowText, row 31 gives rates[7] = 44100 Hz, (31/2)%2 = 1 → 16 bit, 31%2 =
// 1 → stereo; it is both the default row and the row forced for MP3.
constexpr int CdQualityRow = 31;
// Level for sources that are not loopback, on the same 0..65535 scale the slider uses (the slider
// shows 65535 minus it).
constexpr int AutomaticLevel = 7500;

QString Q(const std::string &text) { return QString::fromStdString(text); }
std::string S(const QString &text) { return text.toStdString(); }

// Goes through unsigned char so bytes above 127 never reach tolower as negative values.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Returns the lowercased suffix with its dot, or empty when there is no dot or the last dot lies
// in a folder part: "x/Song.MP3" gives ".mp3", "/a.b/c" gives "" because the dot at 2 precedes the
// slash at 4.
std::string Extension(const std::string &name)
{
    const size_t dot = name.find_last_of('.');
    const size_t slash = name.find_last_of('/');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string()
                                                                                     : Lower(name.substr(dot));
}

// Only regular files count; an empty path or any filesystem error gives false instead of throwing.
bool Exists(const std::string &path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// An error from create_directories counts only if the folder still is not a directory afterwards;
// the message then goes into error.
bool MakeFolder(const std::string &folder, std::string &error)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec && !std::filesystem::is_directory(folder)) {
        error = "cannot make the folder " + folder + " (" + ec.message() + ")";
        return false;
    }
    return true;
}

// Uppercase hex with no prefix; the report adds "0x" itself.
std::string Hex(std::uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", v);
    return buf;
}

} // namespace

// Forty rows, four per rate: row/4 picks the rate, (row/2)%2 the sample size, row%2 the channels,
// so each rate runs mono 8, stereo 8, mono 16, stereo 16. Row 4 is 11025 Hz 8-bit mono, row 16 is
// 22050 Hz 8-bit mono.
std::string AttributeRowText(int row)
{
    static const int rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 96000};
    const int rate = rates[row / 4], bits = (row / 2) % 2 ? 16 : 8;
    std::string text = std::to_string(rate) + " Hz, " + std::to_string(bits) + Msg(msgBit) + ", " +
                       Msg(row % 2 ? msgStereo : msgMono);
    // Only these three rows carry a named quality in brackets.
    if (row == 4)
        text += " (" + Msg(msgPhone) + ")";
    else if (row == 16)
        text += " (" + Msg(msgFM) + ")";
    else if (row == CdQualityRow)
        text += " (" + Msg(msgCD) + ")";
    return text;
}

std::string RecordingBase(const std::string &stationName, const std::string &address)
{
    if (!stationName.empty())
        return stationName;
    const size_t cut = address.find_last_of("\\:/");
    return cut == std::string::npos ? address : address.substr(cut + 1);
}

namespace {

// With an empty base the name would start with the separating space, so that space is dropped and
// the name is just the stamp plus extension.
std::string StampedName(const std::string &base, const std::string &stamp, bool mp3)
{
    const std::string name = base + " " + stamp + (mp3 ? ".mp3" : ".wav");
    return name.front() == ' ' ? name.substr(1) : name;
}

} // namespace

// Invalid characters go first, then everything from the last dot, so a base of "live.mp3" becomes
// "live" before the stamp and the new extension are added.
std::string NewRecordingName(const std::string &base, const std::string &stamp, bool mp3)
{
    std::string name = RemoveInvalidFileChars(base);
    if (const size_t dot = name.find_last_of('.'); dot != std::string::npos)
        name.erase(dot);
    return StampedName(name, stamp, mp3);
}

// Unlike NewRecordingName, dots in a title are kept, since they are part of the song's name and
// not an extension.
std::string TitleRecordingName(const std::string &title, const std::string &stamp, bool mp3)
{
    return StampedName(RemoveInvalidFileChars(title), stamp, mp3);
}

// Only lines that can stand as one entry name inside the folder are kept: empty, over 255 bytes,
// with control characters or a slash, "." or "..", a repeat of an earlier line, or bytes that do
// not survive a UTF-8 round trip are all dropped. File order is kept.
std::vector<std::string> ReadRecordingList(const std::string &fileName)
{
    std::vector<std::string> lines, names;
    ReadTextLines(fileName, lines);
    for (const std::string &line : lines) {
        const bool control = std::any_of(line.begin(), line.end(), [](char c) {
            return static_cast<unsigned char>(c) < 32 || c == 127;
        });
        if (line.empty() || line.size() > 255 || control || line.find('/') != std::string::npos || line == "." ||
            line == ".." || std::find(names.begin(), names.end(), line) != names.end() ||
            QString::fromUtf8(line.data(), static_cast<int>(line.size())).toUtf8().toStdString() != line)
            continue;
        names.push_back(line);
    }
    return names;
}

// --- the window --------------------------------------------------------------

TfrmRecorder::TfrmRecorder(QWidget *parent, const std::string &encoderLibrary) : QDialog(parent)
{
    // Controls must exist before AddTranslatedWindow sees them, and the attribute rows must be
    // filled before LoadSettings picks a row by index.
    setObjectName("frmRecorder");
    setWindowTitle("Recorder");
    CreateControls();
    AddTranslatedWindow(this);
    lblTimeCounter->clear();
    lblSizeCounter->clear();
    mixer_ = std::make_unique<TAudioMixer>(this);
    waveIn_ = std::make_unique<TWaveIn>(this);
    // A capture failure ends the recording through the same path as a write failure.
    waveIn_->OnError = [this](const std::string &message) { OnCaptureError(message); };
    try {
        // Without the encoder library coder_ stays null; FormatChanged then refuses MP3 and the
        // Save As conversion is skipped.
        coder_ = std::make_unique<TLameCoder>(this, encoderLibrary);
    } catch (const ELameError &e) {
        WriteLog(std::string("Recorder works without MP3: ") + e.what(), true);
    }
    FillAttributes();
    LoadSettings();
    // FillAttributes clears the list, so the chosen row is read first and set again after the
    // texts are redone in the new language.
    OnLanguageSwitched(this, [this] {
        const int row = cbbAttributes->currentIndex();
        FillAttributes();
        cbbAttributes->setCurrentIndex(row);
    });
}

TfrmRecorder::~TfrmRecorder()
{
    // The owner may be half gone: it is not told. The capture goes first,
    // so its last block still reaches the file.
    RecordingChanged = nullptr;
    // EndRecording returns at once when nothing is being recorded, so this is harmless on an idle
    // window.
    EndRecording();
    waveIn_.reset();
}

void TfrmRecorder::CreateControls()
{
    // Every control gets an object name, which the translation and tests look up; button ties
    // clicked to a member function by pointer.
    auto button = [this](const char *name, const char *caption, void (TfrmRecorder::*slot)()) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, [this, slot] { (this->*slot)(); });
        return b;
    };
    auto label = [this](const char *name, const char *caption) {
        auto *l = new QLabel(caption, this);
        l->setObjectName(name);
        return l;
    };
    auto list = [this](const char *name) {
        auto *c = new QComboBox(this);
        c->setObjectName(name);
        return c;
    };
    btnStart = button("btnStart", "&Start", &TfrmRecorder::btnStartClick);
    btnStop = button("btnStop", "S&top", &TfrmRecorder::btnStopClick);
    // The enabled state of Stop marks a running recording: IsRecording, OnData and EndRecording
    // all read it.
    btnStop->setEnabled(false);
    btnPlay = button("btnPlay", "&Play", &TfrmRecorder::btnPlayClick);
    btnSaveAs = button("btnSaveAs", "Save &As...", &TfrmRecorder::btnSaveAsClick);
    btnCancel = button("btnCancel", "&Cancel", &TfrmRecorder::btnCancelClick);
    // Cancel and the progress bar take the place of the list and Save As only while a conversion
    // runs.
    btnCancel->hide();
    btnClear = button("btnClear", "&Clear", &TfrmRecorder::btnClearClick);
    btnFileInfo = button("btnFileInfo", "&Info...", &TfrmRecorder::btnFileInfoClick);
    btnLocate = button("btnLocate", "&Locate...", &TfrmRecorder::btnLocateClick);
    btnBrowse = button("btnBrowse", "&Browse...", &TfrmRecorder::btnBrowseClick);
    btnDefault = button("btnDefault", "&Default", &TfrmRecorder::btnDefaultClick);
    btnReport = button("btnReport", "&Report", &TfrmRecorder::btnReportClick);
    cbbRecFiles = list("cbbRecFiles");
    // Editable with NoInsert: a typed name becomes the next recording's name without being added
    // to the list; btnStartClick inserts names itself.
    cbbRecFiles->setEditable(true);
    cbbRecFiles->setInsertPolicy(QComboBox::NoInsert);
    pbTransform = new QProgressBar(this);
    pbTransform->setObjectName("pbTransform");
    pbTransform->setRange(0, 100);
    pbTransform->hide();
    lblTempPath = label("lblTempPath", "Temporary record files location:");
    edtPath = new QLineEdit(this);
    edtPath->setObjectName("edtPath");
    // Each change of the folder reloads the list from that folder's RecLog.
    connect(edtPath, &QLineEdit::textChanged, this, [this] { PathChanged(); });
    rgFormat = new QGroupBox("File Format", this);
    rgFormat->setObjectName("rgFormat");
    rbWave = new QRadioButton("Wave", rgFormat);
    rbWave->setObjectName("rbWave");
    rbMP3 = new QRadioButton("MP3", rgFormat);
    rbMP3->setObjectName("rbMP3");
    auto *formats = new QHBoxLayout(rgFormat);
    formats->addWidget(rbWave);
    formats->addWidget(rbMP3);
    // The two buttons are exclusive in one group, so toggled on MP3 fires for both directions of a
    // format change.
    connect(rbMP3, &QRadioButton::toggled, this, [this] { FormatChanged(); });
    cbbAttributes = list("cbbAttributes");
    // A new row sets the capture format, unless a capture is active (see AttributeChanged).
    connect(cbbAttributes, &QComboBox::currentIndexChanged, this, [this](int row) { AttributeChanged(row); });
    cbbDevice = list("cbbDevice");
    cbbDestination = list("cbbDestination");
    cbbConnection = list("cbbConnection");
    // activated fires only on a user's choice, so the programmatic setCurrentIndex calls in
    // LoadSettings and ChooseRecordingSource do not start this cascade.
    connect(cbbDevice, &QComboBox::activated, this, [this] { DeviceChanged(); });
    connect(cbbDestination, &QComboBox::activated, this, [this] { DestinationChanged(); });
    connect(cbbConnection, &QComboBox::activated, this, [this] { ConnectionChanged(); });
    trckbrVolume = new QSlider(Qt::Vertical, this);
    trckbrVolume->setObjectName("trckbrVolume");
    trckbrVolume->setRange(0, 65535);
    trckbrVolume->setTickInterval(6553);
    trckbrVolume->setTickPosition(QSlider::TicksBothSides);
    trckbrVolume->setInvertedAppearance(true); // position 0 at the top: the maximum
    // The slider shows 65535 minus the level, so dragging to position 10000 applies 55535; the
    // flag stops ApplyLevel's own setValue from calling ApplyLevel again.
    connect(trckbrVolume, &QSlider::valueChanged, this, [this](int position) {
        if (!applyingLevel_)
            ApplyLevel(65535 - position);
    });
    chkSelectMute = new QCheckBox("Select/Mute", this);
    chkSelectMute->setObjectName("chkSelectMute");
    chkSplitByTitle = new QCheckBox("New file for each title", this);
    chkSplitByTitle->setObjectName("chkSplitByTitle");
    dlgSave = new QFileDialog(this, "Save Record File");
    dlgSave->setObjectName("dlgSave");
    dlgSave->setAcceptMode(QFileDialog::AcceptSave);
    dlgSave->setDefaultSuffix("wav");
    lblTimeCounter = label("lblTimeCounter", "Used Time:");
    lblSizeCounter = label("lblSizeCounter", "Used Space:");

    // Rows 0–3 hold the start buttons, the file row, the folder label and the folder row; row 4
    // the format and actions, with the level slider spanning rows 4–8 in column 2; rows 5–8 the
    // four labelled lists; row 9 the two checkboxes and row 10 the counters.
    auto *grid = new QGridLayout(this);
    auto *top = new QHBoxLayout;
    for (QPushButton *b : {btnStart, btnStop, btnPlay})
        top->addWidget(b);
    grid->addLayout(top, 0, 0, 1, 3);
    auto *files = new QHBoxLayout;
    files->addWidget(cbbRecFiles, 1);
    files->addWidget(pbTransform, 1);
    for (QPushButton *b : {btnSaveAs, btnCancel, btnFileInfo, btnClear})
        files->addWidget(b);
    grid->addLayout(files, 1, 0, 1, 3);
    grid->addWidget(lblTempPath, 2, 0, 1, 3);
    auto *path = new QHBoxLayout;
    path->addWidget(edtPath, 1);
    path->addWidget(btnLocate);
    path->addWidget(btnBrowse);
    grid->addLayout(path, 3, 0, 1, 3);
    grid->addWidget(rgFormat, 4, 0);
    auto *actions = new QHBoxLayout;
    actions->addWidget(btnDefault);
    actions->addWidget(btnReport);
    grid->addLayout(actions, 4, 1);
    int row = 5;
    for (auto [name, caption, box] : {std::tuple{"lblAttributes", "Attributes:", cbbAttributes},
                                      std::tuple{"lblDevice", "Device:", cbbDevice},
                                      std::tuple{"lblDestination", "Destination:", cbbDestination},
                                      std::tuple{"lblConnection", "Connection:", cbbConnection}}) {
        grid->addWidget(label(name, caption), row, 0);
        grid->addWidget(box, row++, 1);
    }
    auto *level = new QVBoxLayout;
    level->addWidget(label("lblMax", "Max"));
    level->addWidget(trckbrVolume, 1);
    level->addWidget(label("lblMin", "Min"));
    grid->addLayout(level, 4, 2, 5, 1);
    grid->addWidget(chkSelectMute, row, 0);
    grid->addWidget(chkSplitByTitle, row++, 1);
    grid->addWidget(lblTimeCounter, row, 0);
    grid->addWidget(lblSizeCounter, row, 1);
}

void TfrmRecorder::FillAttributes()
{
    // Signals are blocked so clearing and refilling does not hand AttributeChanged the passing
    // rows -1 and 0.
    const QSignalBlocker block(cbbAttributes);
    cbbAttributes->clear();
    for (int row = 0; row < 40; ++row)
        cbbAttributes->addItem(Q(AttributeRowText(row)));
}

void TfrmRecorder::AttributeChanged(int row)
{
    // While capturing, the format is left alone even if the list shows another row; out-of-range
    // rows are ignored.
    if (row < 0 || row >= 40 || waveIn_->Active())
        return;
    // The same split as AttributeRowText: row/4 is passed as the rate's index, (row/2)%2 the
    // sample size, row%2 the channels.
    waveIn_->SetSamplesPerSec(static_cast<TSamplesPerSec>(row / 4));
    waveIn_->SetBitsperSample((row / 2) % 2 ? bs16Bit : bs8Bit);
    waveIn_->SetChannels(row % 2 ? ctStereo : ctMono);
}

// --- settings ----------------------------------------------------------------

void TfrmRecorder::LoadSettings()
{
    try {
        const IniFile ini(UserIniFileName());
        // SetFormat comes first because choosing MP3 forces the CD row; the saved attribute row
        // then overrides it.
        SetFormat(ini.ReadInteger(Section, "FileFormat", 1));
        edtPath->setText(Q(ini.ReadString(Section, "SavePath", "")));
        // "Select" is nowhere written: it counts only where it is set, or a
        // default of its own would undo "Attributes" at every start.
        const int rows[] = {ini.ReadInteger(Section, "Attributes", CdQualityRow), ini.ReadInteger(Section, "Select", -1)};
        // Applied in order, so a valid "Select" wins over "Attributes": Attributes 4 with Select
        // unset stays 4, Select 10 makes it 10.
        for (const int row : rows)
            if (row >= 0 && row < 40)
                cbbAttributes->setCurrentIndex(row);
        // Called directly because setCurrentIndex on the row already shown emits no change signal,
        // and the capture must still receive the format.
        AttributeChanged(cbbAttributes->currentIndex());
        chkSelectMute->setChecked(ini.ReadBool(Section, "SelectMute", true));
        chkSplitByTitle->setChecked(ini.ReadBool(Section, "SplitByTitle", false));
        // ListRecordingDevices gives -1, never 0, for no devices; then nothing more can be
        // restored.
        if (ListRecordingDevices() < 1)
            return;
        // The device is stored by name, not index, so a changed device order still finds it; a
        // name no longer present falls back to automatic choice.
        const int device = cbbDevice->findText(Q(ini.ReadString(Section, "Device", "")));
        if (device < 0) {
            ChooseRecordingSource();
            return;
        }
        cbbDevice->setCurrentIndex(device);
        ListDestinations(device);
        if (cbbDestination->count() == 0)
            return;
        const int d = ini.ReadInteger(Section, "Destination", -1);
        // The saved destination and connection are combo rows; a value out of range falls back to
        // the first row.
        cbbDestination->setCurrentIndex(d >= 0 && d < cbbDestination->count() ? d : 0);
        ListConnections(SelectedDestination());
        if (cbbConnection->count() == 0)
            return;
        const int c = ini.ReadInteger(Section, "Connection", -1);
        cbbConnection->setCurrentIndex(c >= 0 && c < cbbConnection->count() ? c : 0);
        // Reads the chosen source's level and writes it back through ApplyLevel, which also moves
        // the slider.
        ConnectionChanged();
    } catch (const std::exception &e) {
        LogException("Recorder settings", e);
    }
}

void TfrmRecorder::SaveSettings() const
{
    // "Select" is never written here, and the device goes by its text while destination and
    // connection go by their row.
    IniFile ini(UserIniFileName());
    ini.WriteInteger(Section, "FileFormat", Format());
    ini.WriteInteger(Section, "Attributes", cbbAttributes->currentIndex());
    ini.WriteString(Section, "Device", S(cbbDevice->currentText()));
    ini.WriteInteger(Section, "Destination", cbbDestination->currentIndex());
    ini.WriteInteger(Section, "Connection", cbbConnection->currentIndex());
    ini.WriteBool(Section, "SelectMute", chkSelectMute->isChecked());
    ini.WriteBool(Section, "SplitByTitle", chkSplitByTitle->isChecked());
    ini.WriteString(Section, "SavePath", S(edtPath->text()));
    ini.WriteString(Section, "LastRecordFileName", S(cbbRecFiles->currentText()));
}

void TfrmRecorder::closeEvent(QCloseEvent *event)
{
    // Settings are saved on every close, not only when a recording was made.
    SaveSettings();
    QDialog::closeEvent(event);
}

// --- folder and list -----------------------------------------------------------

std::string TfrmRecorder::Folder() const { return IncludeBackslash(S(edtPath->text())); }

void TfrmRecorder::PathChanged()
{
    // Without a RecLog in the new folder the old list stays; otherwise it is replaced and the
    // typed name is put back.
    const std::string log = Folder() + RecLog;
    if (!Exists(log))
        return;
    const QString text = cbbRecFiles->currentText();
    cbbRecFiles->clear();
    for (const std::string &name : ReadRecordingList(log))
        cbbRecFiles->addItem(Q(name));
    cbbRecFiles->setCurrentText(text);
}

// Writes every item, creating the folder first; a failure is only logged.
void TfrmRecorder::SaveList()
{
    std::vector<std::string> names;
    for (int i = 0; i < cbbRecFiles->count(); ++i)
        names.push_back(S(cbbRecFiles->itemText(i)));
    std::string error;
    if (!MakeFolder(Folder(), error) || !WriteTextLines(Folder() + RecLog, names))
        WriteLog("Recorder: cannot save " + Folder() + RecLog, true);
}

// --- devices, sources and level ---------------------------------------------------

int TfrmRecorder::ListRecordingDevices()
{
    // The recording devices are the mixers' recording sides: on the sound
    // server a mixer's capture sources are recorded from through it.
    std::vector<std::string> devices, mixers;
    // Each mixer is opened in turn; one whose open fails (MixerId differs) or that has no wave-in
    // destination is not offered. The last mixer opened stays selected.
    std::vector<int> mixerIds;
    for (int m = 0; m < mixer_->MixerCount(); ++m) {
        mixer_->SetMixerId(m);
        if (mixer_->MixerId() != m)
            continue;
        const bool recording = std::any_of(mixer_->Destinations().begin(), mixer_->Destinations().end(),
                                           [](const TMixerDestination &d) {
                                               return d.Line.dwComponentType == MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
                                           });
        if (!recording)
            continue;
        devices.push_back(mixer_->ProductName());
        mixers.push_back(mixer_->ProductName());
        mixerIds.push_back(m);
    }
    // Names are paired with themselves, so each device normally maps to its own mixer; an unpaired
    // device maps to -1 in deviceMixer_, which maps combo rows to mixer ids.
    const std::vector<int> paired = PairDevicesWithMixers(devices, mixers);
    deviceMixer_.clear();
    cbbDevice->clear();
    for (size_t i = 0; i < devices.size(); ++i) {
        cbbDevice->addItem(Q(devices[i]));
        deviceMixer_.push_back(paired[i] < 0 ? -1 : mixerIds[static_cast<size_t>(paired[i])]);
    }
    cbbDestination->clear();
    cbbConnection->clear();
    // Dependent lists are emptied because they belonged to the previous device list.
    return devices.empty() ? -1 : static_cast<int>(devices.size());
}

// Only wave-in destinations are listed; destinations_ maps each combo row to the mixer's
// destination index, so destinations {playback, record} give one row and destinations_ = {1}.
void TfrmRecorder::ListDestinations(int device)
{
    cbbDestination->clear();
    cbbConnection->clear();
    destinations_.clear();
    if (device < 0 || device >= static_cast<int>(deviceMixer_.size()) || deviceMixer_[device] < 0)
        return;
    mixer_->SetMixerId(deviceMixer_[static_cast<size_t>(device)]);
    for (size_t d = 0; d < mixer_->Destinations().size(); ++d)
        if (mixer_->Destinations()[d].Line.dwComponentType == MIXERLINE_COMPONENTTYPE_DST_WAVEIN) {
            cbbDestination->addItem(Q(mixer_->Destinations()[d].Line.szName));
            destinations_.push_back(static_cast<int>(d));
        }
}

int TfrmRecorder::SelectedDestination() const
{
    const int i = cbbDestination->currentIndex();
    // -1 when nothing is selected, which ListConnections and the mixer calls receive as is.
    return i >= 0 && i < static_cast<int>(destinations_.size()) ? destinations_[static_cast<size_t>(i)] : -1;
}

// Takes the mixer's destination index, not a combo row, and reads the mixer currently opened.
void TfrmRecorder::ListConnections(int destination)
{
    cbbConnection->clear();
    if (destination < 0 || destination >= static_cast<int>(mixer_->Destinations().size()))
        return;
    for (const TMixerConnection &c : mixer_->Destinations()[static_cast<size_t>(destination)].Connections)
        cbbConnection->addItem(Q(ConnectionDisplayName(c.Line.szName)));
}

void TfrmRecorder::DeviceChanged()
{
    // A new device cascades: its first destination, that destination's default connection, then
    // that connection's level.
    ListDestinations(cbbDevice->currentIndex());
    if (cbbDestination->count() == 0)
        return;
    cbbDestination->setCurrentIndex(0);
    DestinationChanged();
}

void TfrmRecorder::DestinationChanged()
{
    const int d = SelectedDestination();
    ListConnections(d);
    if (cbbConnection->count() == 0)
        return;
    cbbConnection->setCurrentIndex(DefaultConnection(mixer_->Destinations()[static_cast<size_t>(d)]));
    ConnectionChanged();
}

// A source without volume, or reporting a negative level, is replaced by the destination's level
// (connection -1); a still-negative level is applied as 0.
void TfrmRecorder::ConnectionChanged()
{
    const int d = SelectedDestination(), c = cbbConnection->currentIndex();
    TLineLevel level;
    if (!mixer_->ReadLineLevel(d, c, level))
        return;
    if (level.VolDisabled || level.Left < 0)
        mixer_->ReadLineLevel(d, -1, level);
    ApplyLevel(std::max(level.Left, 0));
}

// The chosen level goes both to the source and to the destination, so the slider controls the
// whole recording path.
void TfrmRecorder::ApplyLevel(int level)
{
    const int d = SelectedDestination(), c = cbbConnection->currentIndex();
    if (chkSelectMute->isChecked()) {
        // A muted source records silence: selecting a source for recording
        // also switches its mute off (old sound card mixers took the value
        // as "mute" on a line with a mute switch).
        mixer_->WriteLineLevel(d, c, 0, level, level);
        mixer_->WriteSelection(d, c, 1);
    } else {
        mixer_->WriteLineLevel(d, c, -1, level, level);
    }
    // Connection -1 addresses the destination line itself.
    mixer_->WriteLineLevel(d, -1, -1, level, level);
    // The flag keeps the slider's valueChanged handler from calling back into this method.
    applyingLevel_ = true;
    trckbrVolume->setValue(65535 - level);
    applyingLevel_ = false;
}

// Devices on the mixer the system prefers go first, then the rest: deviceMixer_ {2,5,-1} with
// preferred 5 gives order {1,0,2}. The first wave-in destination with a default connection wins;
// if none is found the lists are left unchanged.
void TfrmRecorder::ChooseRecordingSource()
{
    std::vector<int> order;
    const int preferred = mixer_->PreferredMixer();
    for (size_t i = 0; i < deviceMixer_.size(); ++i)
        if (deviceMixer_[i] == preferred && preferred >= 0)
            order.push_back(static_cast<int>(i));
    for (size_t i = 0; i < deviceMixer_.size(); ++i)
        if (order.empty() || order.front() != static_cast<int>(i))
            order.push_back(static_cast<int>(i));
    for (int device : order) {
        if (deviceMixer_[static_cast<size_t>(device)] < 0)
            continue;
        mixer_->SetMixerId(deviceMixer_[static_cast<size_t>(device)]);
        const TMixerDestinations &dests = mixer_->Destinations();
        for (size_t d = 0; d < dests.size(); ++d) {
            if (dests[d].Line.dwComponentType != MIXERLINE_COMPONENTTYPE_DST_WAVEIN)
                continue;
            const int c = DefaultConnection(dests[d]);
            if (c < 0)
                continue;
            const bool loopBack =
                dests[d].Connections[static_cast<size_t>(c)].Line.dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
            cbbDevice->setCurrentIndex(device);
            ListDestinations(device);
            // Converts the mixer's destination index back into its combo row by finding it in
            // destinations_.
            cbbDestination->setCurrentIndex(
                static_cast<int>(std::find(destinations_.begin(), destinations_.end(), static_cast<int>(d)) -
                                 destinations_.begin()));
            ListConnections(static_cast<int>(d));
            cbbConnection->setCurrentIndex(c);
            // What the computer plays is a copy of the sound: anything under
            // full level only loses it.
            ApplyLevel(loopBack ? 65535 : AutomaticLevel);
            return;
        }
    }
}

// --- format ---------------------------------------------------------------------

int TfrmRecorder::Format() const { return rbMP3->isChecked() ? 1 : 0; }

void TfrmRecorder::SetFormat(int index)
{
    (index == 1 ? rbMP3 : rbWave)->setChecked(true);
    FormatChanged();
}

// Choosing MP3 without the encoder switches back to Wave, which fires toggled and runs this method
// again for Wave.
void TfrmRecorder::FormatChanged()
{
    if (rbMP3->isChecked() && !coder_) {
        rbWave->setChecked(true);
        return;
    }
    if (rbMP3->isChecked())
        cbbAttributes->setCurrentIndex(CdQualityRow);
    const std::string name = S(cbbRecFiles->currentText());
    // The pending name's extension follows the format only while no such file exists: "take.wav"
    // not yet recorded becomes "take.mp3", an existing recording keeps its name.
    if (name.empty() || Exists(Folder() + name))
        return;
    const size_t dot = name.find_last_of('.');
    cbbRecFiles->setCurrentText(Q((dot == std::string::npos ? name : name.substr(0, dot)) +
                                  (rbMP3->isChecked() ? ".mp3" : ".wav")));
}

// --- recording -------------------------------------------------------------------

bool TfrmRecorder::IsRecording() const { return btnStop->isEnabled(); }

void TfrmRecorder::SetControlsEnabled(bool on, bool devicesToo)
{
    // The device lists are left alone when devicesToo is false, as during a conversion.
    for (QWidget *w : std::initializer_list<QWidget *>{btnStart, edtPath, btnSaveAs, cbbRecFiles, btnLocate,
                                                        cbbAttributes, rgFormat, btnDefault})
        w->setEnabled(on);
    if (devicesToo)
        for (QWidget *w : {cbbDevice, cbbDestination, cbbConnection})
            w->setEnabled(on);
}

std::string TfrmRecorder::MakeNewName()
{
    // Without a title or callbacks the base is empty and the name is just the stamp plus
    // extension.
    const std::string stamp = S(QDateTime::currentDateTime().toString("yyyy-MM-dd hh.mm.ss"));
    if (chkSplitByTitle->isChecked() && !lastTitle_.empty())
        return TitleRecordingName(lastTitle_, stamp, Format() == 1);
    return NewRecordingName(RecordingBase(CurrentStationName ? CurrentStationName() : std::string(),
                                          CurrentAddress ? CurrentAddress() : std::string()),
                            stamp, Format() == 1);
}

void TfrmRecorder::StartTimedRecording(const std::string &fileName)
{
    // With no folder set, a default one is filled in and the window shown, but this timed start is
    // skipped.
    if (edtPath->text().isEmpty()) {
        edtPath->setText(Q(UserPath() + "Record"));
        show();
        return;
    }
    // A running recording or conversion makes the timed start do nothing.
    if (!btnStart->isEnabled())
        return;
    cbbRecFiles->setCurrentText(Q(fileName));
    btnStartClick();
}

void TfrmRecorder::btnStartClick()
{
    // The same Start button state guards the timed start and a click.
    if (!btnStart->isEnabled())
        return;
    if (edtPath->text().isEmpty())
        edtPath->setText(Q(UserPath() + "Record"));
    const std::string folder = Folder();
    std::string name = S(cbbRecFiles->currentText());
    std::string error;
    // The title at start is kept so CheckTitle can tell when a new song begins.
    lastTitle_ = CurrentStreamTitle ? Trim(CurrentStreamTitle()) : std::string();
    // An empty name, one that already exists or one containing a slash is replaced by a fresh
    // stamped name, so an existing recording is never written over.
    if (name.empty() || Exists(folder + name) || name.find('/') != std::string::npos) {
        name = MakeNewName();
        cbbRecFiles->insertItem(0, Q(name));
        cbbRecFiles->setCurrentIndex(0);
        SaveList();
    }
    SetControlsEnabled(false);
    // The owner hears of the recording before it starts; StartFailed tells it false again if
    // starting fails.
    if (RecordingChanged)
        RecordingChanged(true);
    if (!MakeFolder(folder, error) || !BeginRecording(folder + name, error)) {
        StartFailed(error);
        return;
    }
    // The clock starts only after the capture has started, so the time counter begins at zero.
    start_ = std::chrono::steady_clock::now();
    btnStop->setEnabled(true);
}

bool TfrmRecorder::BeginRecording(const std::string &file, std::string &error)
{
    file_ = file;
    // MP3 or WAV is decided by the file name's extension, not by the format buttons.
    mp3_ = Extension(file) == ".mp3";
    usedBytes_ = 0;
    try {
        if (mp3_) {
            if (!coder_)
                throw ELameError("MP3 needs the LAME library, which is missing");
            // Leftover bytes from an earlier recording must not be encoded into this one.
            pending_ = 0;
            mp3File_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (mp3File_ < 0)
                throw EWaveFileException(file + ": " + std::strerror(errno));
            coder_->SetSampleRate(waveIn_->Format().nSamplesPerSec);
            coder_->SetMode(waveIn_->Channels() == ctStereo ? STEREO : MONO);
            // 8-bit sound cannot be encoded: the coder takes 16-bit samples.
            if (waveIn_->BitsperSample() != bs16Bit)
                throw ELameError("MP3 recording needs 16-bit samples");
            if (coder_->OpenStream() != BE_ERR_SUCCESSFUL)
                throw ELameError("the MP3 encoder refused this format");
            outBuffer_.assign(coder_->OutputBufferSize(), 0);
            // Two bytes per 16-bit sample: a coder taking 1000 samples per chunk gets 2000-byte
            // chunks.
            chunkBytes_ = coder_->ChunkSamples() * 2;
            chunk_.assign(chunkBytes_, '\0');
            waveIn_->SetAutoSaveFile(false);
        } else {
            // The capture writes the WAV file itself; the counter starts at the header size so it
            // reports the whole file.
            usedBytes_ = WaveHeaderSize;
            waveIn_->SetAutoSaveFile(true);
            waveIn_->SetFileName(file);
        }
        const std::string device = mixer_->CaptureDeviceOf(SelectedDestination(), cbbConnection->currentIndex());
        const std::vector<TWaveInDeviceInfo> devices = WaveInDevices();
        std::uint32_t id = 0xFFFFFFFF; // the server's default source
        // The capture device is matched by name; the last match wins, and no match leaves the
        // default.
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i].Name == device)
                id = static_cast<std::uint32_t>(i);
        waveIn_->SetDeviceID(id);
        waveIn_->OnData = [this](const void *data, int count) { OnData(data, count); };
        waveIn_->Start();
        // A read-only handle on the recording file, which FileStillThere compares against the path
        // and RescueRecording reads back from; if it cannot be opened those checks are skipped.
        keepFd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        return true;
    } catch (const std::exception &e) {
        // The handler is unhooked and the encoder closed so a failed start leaves nothing running.
        error = e.what();
        waveIn_->OnData = nullptr;
        if (mp3_ && coder_)
            coder_->CloseStream();
        if (mp3File_ >= 0) {
            ::close(mp3File_);
            mp3File_ = -1;
            std::remove(file.c_str()); // nothing was recorded into it
        }
        return false;
    }
}

void TfrmRecorder::StartFailed(const std::string &error)
{
    if (RecordingChanged)
        RecordingChanged(false);
    btnStop->setEnabled(false);
    SetControlsEnabled(true);
    // The report is offered so the hardware can be examined after a failed start.
    btnReport->setEnabled(true);
    WriteLog("Recording failed to start: " + error, true);
    ShowInfo(Msg(msgRecorder) + ": " + error, this);
}

void TfrmRecorder::OnData(const void *data, int count)
{
    // MP3 size comes from the file itself since the encoder's output size differs from the input;
    // WAV size is the header plus the bytes captured.
    if (mp3_) {
        if (!WriteMp3(data, static_cast<std::size_t>(count))) {
            OnCaptureError(file_ + ": " + std::strerror(errno));
            return;
        }
        struct stat st {};
        ShowCounters(::fstat(mp3File_, &st) == 0 ? st.st_size : 0);
    } else {
        usedBytes_ += count;
        ShowCounters(usedBytes_);
    }
    if (!btnStop->isEnabled())
        return; // the last blocks, handed over while stopping
    // Checked on each block so a folder removed mid-recording is noticed at once.
    if (!FileStillThere()) {
        RescueRecording();
        return;
    }
    CheckTitle();
}

// The encoder needs exact chunks, so bytes short of a chunk wait in chunk_. With 4000-byte chunks,
// 1500 pending and 10000 arriving: 2500 complete the pending chunk, 4000 more encode straight from
// the input, and 3500 stay pending.
bool TfrmRecorder::WriteMp3(const void *data, std::size_t count)
{
    const char *in = static_cast<const char *>(data);
    auto encode = [this](const char *chunk) {
        std::uint32_t n = 0;
        if (coder_->EncodeChunk(reinterpret_cast<const std::int16_t *>(chunk), outBuffer_.data(), n) != 0)
            return true; // an unencodable chunk is skipped, the recording goes on
        // A short write returns false, and OnData reports errno as the reason.
        return ::write(mp3File_, outBuffer_.data(), n) == static_cast<ssize_t>(n);
    };
    if (pending_ > 0) {
        const std::size_t take = std::min(count, chunkBytes_ - pending_);
        std::memcpy(chunk_.data() + pending_, in, take);
        pending_ += take;
        in += take;
        count -= take;
        if (pending_ < chunkBytes_)
            return true;
        pending_ = 0;
        if (!encode(chunk_.data()))
            return false;
    }
    for (; count >= chunkBytes_; in += chunkBytes_, count -= chunkBytes_)
        if (!encode(in))
            return false;
    std::memcpy(chunk_.data(), in, count);
    pending_ = count;
    return true;
}

void TfrmRecorder::ShowCounters(std::int64_t bytes)
{
    // Always English so the decimal point is a dot: 1572864 bytes show as "1.50 MB".
    lblSizeCounter->setText(QLocale(QLocale::English).toString(bytes / 1024.0 / 1024.0, 'f', 2) + " MB");
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_).count();
    lblTimeCounter->setText(Q(SecondsToClock(seconds)));
}

bool TfrmRecorder::FileStillThere() const
{
    struct stat kept {}, named {};
    // Compares inode and device of the held handle with what the name now points to; a deleted,
    // moved or replaced file fails the match. No held handle counts as present.
    return keepFd_ < 0 || (::fstat(keepFd_, &kept) == 0 && ::stat(file_.c_str(), &named) == 0 &&
                           kept.st_ino == named.st_ino && kept.st_dev == named.st_dev);
}

// The folder went away while recording: the sound recorded so far lives on
// in the file we hold open. The recording ends, and the file is written
// again where it was.
void TfrmRecorder::RescueRecording()
{
    const std::string file = file_;
    // Duplicated before EndRecording, which closes keepFd_; the duplicate still reaches the data
    // after the name is gone.
    const int kept = ::dup(keepFd_);
    EndRecording();
    std::string error;
    bool saved = false;
    if (kept >= 0 && MakeFolder(Folder(), error)) {
        const int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        char buffer[65536];
        off_t at = 0;
        ssize_t n = 0;
        saved = out >= 0;
        // Copies from offset 0 in 64 KiB reads; success needs every write full, the last read to
        // return 0 (end of file, not an error) and the close to succeed.
        while (saved && (n = ::pread(kept, buffer, sizeof buffer, at)) > 0) {
            saved = ::write(out, buffer, static_cast<size_t>(n)) == n;
            at += n;
        }
        saved = saved && n == 0;
        if (out >= 0)
            saved = ::close(out) == 0 && saved;
        // The list is written again so the recreated folder has its RecLog.
        SaveList();
    }
    if (kept >= 0)
        ::close(kept);
    const std::string text = saved ? "The save folder went away while recording; the recording was saved again "
                                     "and stopped: " + file
                                   : "The save folder went away while recording and the recording could not be "
                                     "saved again: " + file + (error.empty() ? "" : " (" + error + ")");
    WriteLog(text, true);
    ShowInfo(text, this);
}

void TfrmRecorder::OnCaptureError(const std::string &message)
{
    // The name is copied before EndRecording so the message can still show it.
    const std::string file = file_;
    EndRecording();
    const std::string text = Msg(msgRecorder) + ": " + message + "\n" + file;
    WriteLog("Recording stopped: " + message, true);
    ShowInfo(text, this);
}

void TfrmRecorder::CheckTitle()
{
    if (!chkSplitByTitle->isChecked() || !CurrentStreamTitle)
        return;
    const std::string title = Trim(CurrentStreamTitle());
    if (title.empty() || title == lastTitle_)
        return;
    // A new song: this recording ends and one named after the title begins,
    // once the capture has handed over its last block.
    EndRecording();
    // An empty name makes btnStartClick build one from the new title, which it reads into
    // lastTitle_ again.
    cbbRecFiles->setCurrentText(QString());
    QMetaObject::invokeMethod(this, [this] { btnStartClick(); }, Qt::QueuedConnection);
}

void TfrmRecorder::btnStopClick()
{
    if (!btnStop->isEnabled())
        return;
    EndRecording();
}

void TfrmRecorder::EndRecording()
{
    // A second call does nothing; the destructor, errors, title changes and Stop all come through
    // here.
    if (!btnStop->isEnabled())
        return;
    btnStop->setEnabled(false);
    try {
        // The capture is stopped before OnData is unhooked, so its last blocks still reach the
        // file; a failure to stop is logged and the rest of the ending still runs.
        waveIn_->Stop();
    } catch (const std::exception &e) {
        LogException("Stopping the capture", e);
    }
    if (RecordingChanged)
        RecordingChanged(false);
    waveIn_->OnData = nullptr;
    if (mp3_ && mp3File_ >= 0) {
        std::uint32_t n = 0;
        // The encoder's final frames are written before the file and the stream are closed.
        if (coder_->FinishStream(outBuffer_.data(), n) == 0 && n > 0 &&
            ::write(mp3File_, outBuffer_.data(), n) != static_cast<ssize_t>(n))
            WriteLog("Recorder: the end of " + file_ + " could not be written", true);
        ::close(mp3File_);
        mp3File_ = -1;
        coder_->CloseStream();
        outBuffer_.clear();
        chunk_.clear();
    }
    if (keepFd_ >= 0) {
        ::close(keepFd_);
        keepFd_ = -1;
    }
    SetControlsEnabled(true);
}

// --- the list's commands ------------------------------------------------------------

void TfrmRecorder::btnPlayClick()
{
    // Stopping first means a recording still running is complete before it is played.
    btnStopClick();
    if (PlayFile && !cbbRecFiles->currentText().isEmpty())
        PlayFile(Folder() + S(cbbRecFiles->currentText()));
}

void TfrmRecorder::btnCancelClick()
{
    // Cancel is visible only while ConvertFiles runs.
    if (coder_)
        coder_->Cancel();
}

void TfrmRecorder::btnFileInfoClick()
{
    const std::string file = Folder() + S(cbbRecFiles->currentText());
    // Nothing happens when the file is gone or no info callback is set.
    if (ShowFileInfo && Exists(file))
        ShowFileInfo(file);
}

void TfrmRecorder::btnSaveAsClick()
{
    const std::string recording = Folder() + S(cbbRecFiles->currentText());
    if (cbbRecFiles->currentText().isEmpty() || !Exists(recording))
        return;
    const bool isMp3 = Extension(recording) == ".mp3";
    // Filters are description|pattern pairs. For a WAV the list is wave, MP3, all and index 1 is
    // chosen; for an MP3 it is MP3, all and index 0 — MP3 is preselected either way.
    std::string filter = Msg(msgMp3Files) + " (*.mp3)|*.mp3|" + Msg(msgAllFiles) + " (*.*)|*.*";
    if (!isMp3)
        filter = Msg(msgWaveFiles) + " (*.wav)|*.wav|" + filter;
    std::string target;
    if (AskSaveFile) {
        if (!AskSaveFile(filter, isMp3 ? 0 : 1, target))
            return;
    } else {
        QStringList entries = Q(filter).split('|');
        QStringList filters;
        // Every even entry is a description that already holds its pattern in brackets, which
        // QFileDialog reads as the filter.
        for (int i = 0; i + 1 < entries.size(); i += 2)
            filters << entries[i];
        dlgSave->setNameFilters(filters);
        dlgSave->selectNameFilter(filters.value(isMp3 ? 0 : 1));
        if (dlgSave->exec() != QDialog::Accepted || dlgSave->selectedFiles().isEmpty())
            return;
        target = S(dlgSave->selectedFiles().front());
    }
    // Only WAV to an MP3 target with an encoder converts; any other pair copies the file as it is.
    if (Extension(recording) == ".wav" && Extension(target) == ".mp3" && coder_) {
        converting_ = true;
        SetControlsEnabled(false, false);
        lblTempPath->setText(Q(Msg(msgSaveGauge)));
        cbbRecFiles->hide();
        btnSaveAs->hide();
        pbTransform->show();
        btnCancel->show();
        coder_->SetInputFiles({recording});
        coder_->SetOutputFiles({target});
        coder_->OnProgress = [this](QObject *, std::uint16_t percent) { pbTransform->setValue(percent); };
        try {
            // The conversion runs in this call, reporting through OnProgress; the controls are
            // restored afterwards even when it throws.
            coder_->ConvertFiles();
        } catch (const std::exception &e) {
            LogException("Converting a recording", e);
            ShowInfo(Msg(msgRecorder) + ": " + e.what(), this);
        }
        coder_->OnProgress = nullptr;
        pbTransform->setValue(0);
        pbTransform->hide();
        btnCancel->hide();
        lblTempPath->setText(Q(Msg(msgSaveLocation)));
        SetControlsEnabled(true, false);
        cbbRecFiles->show();
        btnSaveAs->show();
        converting_ = false;
        return;
    }
    std::error_code ec;
    std::filesystem::copy_file(recording, target, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec)
        ShowInfo(Msg(msgRecorder) + ": " + target + ": " + ec.message(), this);
}

void TfrmRecorder::btnClearClick()
{
    if (cbbRecFiles->count() == 0 || !AskYesNo(Msg(msgReallyDelete), this))
        return;
    // Runs from the end so removing an item does not shift the rows still to visit; a file already
    // gone is dropped from the list, one that could not be deleted stays listed.
    for (int i = cbbRecFiles->count() - 1; i >= 0; --i) {
        const std::string file = Folder() + S(cbbRecFiles->itemText(i));
        std::error_code ec;
        if (std::filesystem::remove(file, ec) || !std::filesystem::exists(file, ec))
            cbbRecFiles->removeItem(i);
    }
    // With nothing left the RecLog is deleted; otherwise the shorter list is written back.
    if (cbbRecFiles->count() == 0) {
        std::error_code ec;
        std::filesystem::remove(Folder() + RecLog, ec);
        cbbRecFiles->setCurrentText(QString());
    } else {
        SaveList();
        cbbRecFiles->setCurrentIndex(0);
    }
}

void TfrmRecorder::btnLocateClick()
{
    std::string folder = S(edtPath->text());
    // The folder picker starts at the root, with the current folder passed in and replaced only on
    // a choice.
    if (SelectFolder(Msg(msgSelectDir), "/", folder))
        edtPath->setText(Q(folder));
}

void TfrmRecorder::btnBrowseClick() { OpenInBrowser(S(edtPath->text())); }

void TfrmRecorder::btnDefaultClick()
{
    // MP3 falls back to Wave without the encoder, but the CD row is set either way; the devices
    // are listed again before the automatic choice.
    SetFormat(1);
    cbbAttributes->setCurrentIndex(CdQualityRow);
    ListRecordingDevices();
    ChooseRecordingSource();
}

// --- report ---------------------------------------------------------------------------

std::string TfrmRecorder::HardwareReport()
{
    std::ostringstream out;
    auto controls = [&](const TMixerControls &list, const std::string &indent) {
        for (size_t c = 0; c < list.size(); ++c)
            out << indent << "CrNum:" << c << "\r\n"
                << indent << "\tCrN:" << list[c].szName << "\r\n"
                << indent << "\tCrCT: 0x" << Hex(list[c].dwControlType) << "\r\n";
    };
    // Every mixer is opened in turn for the report, so the one open before is remembered and
    // reopened at the end; a mixer that fails to open is shown with ID -1.
    const int opened = mixer_->MixerId();
    for (int m = 0; m < mixer_->MixerCount(); ++m) {
        mixer_->SetMixerId(m);
        out << "ID:" << (mixer_->MixerId() == m ? m : -1) << "\r\n"
            << "\tPN:" << mixer_->ProductName() << "\r\n"
            << "\tNOL:" << mixer_->NumberOfLine() << "\r\n";
        const TMixerDestinations &dests = mixer_->Destinations();
        for (size_t d = 0; d < dests.size(); ++d) {
            out << "\tDNum:" << d << "\r\n"
                << "\t\tDN:" << dests[d].Line.szName << "\r\n"
                << "\t\tDCT:0x" << Hex(dests[d].Line.dwComponentType) << "\r\n"
                << "\t\tDTN: " << dests[d].Line.Target.szPname << "\r\n"
                << "\t\tDTT:0x" << Hex(dests[d].Line.Target.dwType) << "\r\n";
            controls(dests[d].Controls, "\t\t\t");
            for (size_t s = 0; s < dests[d].Connections.size(); ++s) {
                const TMixerConnection &con = dests[d].Connections[s];
                out << "\t\tCNum: " << s << "\r\n"
                    << "\t\t\tCN: " << con.Line.szName << "\r\n"
                    << "\t\t\tCCT: 0x" << Hex(con.Line.dwComponentType) << "\r\n";
                controls(con.Controls, "\t\t\t");
            }
        }
    }
    if (opened >= 0)
        mixer_->SetMixerId(opened);
    // Each capture device gets a block in the same layout; its zero fields are fixed values in the
    // text.
    for (const TWaveInDeviceInfo &dev : WaveInDevices())
        out << dev.ProductName << "\r\n"
            << "\tMID=0\r\n\tPID=0\r\n\tDV=0\r\n"
            << "\tPN=" << dev.ProductName << "\r\n"
            << "\tF=" << dev.Formats << "\r\n"
            << "\tCh=" << dev.Channels << "\r\n"
            << "\tR=0\r\n";
    return out.str();
}

void TfrmRecorder::btnReportClick()
{
    // The report goes into a fixed Temp.txt in the user folder, headed by ReportUrl, and is opened
    // in the browser; if it cannot be written, only the file name is shown.
    const std::string file = UserPath() + "Temp.txt";
    std::vector<std::string> lines{" >>> " + ReportUrl};
    for (const std::string &line : SplitLines(HardwareReport()))
        lines.push_back(line);
    if (!WriteTextLines(file, lines)) {
        ShowInfo(Msg(msgRecorder) + ": " + file, this);
        return;
    }
    OpenInBrowser(file);
}
