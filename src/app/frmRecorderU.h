#pragma once
// The recorder: records what the computer plays, or another recording
// source, to a WAV or MP3 file in its save folder, keeps the folder's list of
// recordings in "RecLog.txt", converts a WAV recording to MP3, and writes a
// report of the sound hardware. Made once by the main window and kept;
// hiding it does not stop a recording.

#include <QDialog>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "recording/LameCoder.h"
#include "recording/MyAMixer.h"
#include "recording/WaveComp.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;

// The text of attribute row `row` (0 to 39) in the current language.
std::string AttributeRowText(int row);
// A new recording's name: the base's extension (from its last ".") replaced
// by a space, the time "yyyy-mm-dd hh.nn.ss" and the extension; characters
// file names may not hold are taken out first.
std::string NewRecordingName(const std::string &base, const std::string &stamp, bool mp3);
// A new recording's name after the stream's title: the whole title (dots and
// all, without the characters file names may not hold), a space, the time
// and the extension.
std::string TitleRecordingName(const std::string &title, const std::string &stamp, bool mp3);
// The base of a new name: the station's name, else the file part of the address.
std::string RecordingBase(const std::string &stationName, const std::string &address);
// The names of a "RecLog.txt": one per line; lines that cannot be a file
// name of the folder (empty, with a folder separator or control characters,
// too long, repeated) are left out.
std::vector<std::string> ReadRecordingList(const std::string &fileName);

class TfrmRecorder : public QDialog {
    Q_OBJECT
public:
    // The encoder library's name is for tests of a missing library.
    explicit TfrmRecorder(QWidget *parent = nullptr, const std::string &encoderLibrary = "libmp3lame.so.0");
    ~TfrmRecorder() override;

    // What the recorder asks of the rest of the program.
    std::function<std::string()> CurrentStationName;
    std::function<std::string()> CurrentAddress;
    // The stream's own now-playing title (empty when it has none).
    std::function<std::string()> CurrentStreamTitle;
    std::function<void(const std::string &file)> PlayFile;
    std::function<void(bool recording)> RecordingChanged;
    std::function<void(const std::string &file)> ShowFileInfo;
    // Save As asks here for the target (filter entries joined by "|", the
    // entry preselected); replaced by tests.
    std::function<bool(const std::string &filter, int filterIndex, std::string &file)> AskSaveFile;
    // The report's first line names this address.
    std::string ReportUrl;

    // The main window's entry points.
    void StartTimedRecording(const std::string &fileName);
    void StopRecording() { btnStopClick(); }
    bool IsRecording() const;
    void PlayLastRecording() { btnPlayClick(); }

    void btnStartClick();
    void btnStopClick();
    void btnPlayClick();
    void btnSaveAsClick();
    void btnClearClick();
    void btnLocateClick();
    void btnBrowseClick();
    void btnDefaultClick();
    void btnReportClick();
    void btnFileInfoClick();
    void btnCancelClick(); // cancels a conversion
    void SetFormat(int index); // 0 Wave, 1 MP3, as the format group
    int Format() const;
    void SaveSettings() const;
    // The hardware report's text (without its first line).
    std::string HardwareReport();
    std::string Folder() const;
    bool HasEncoder() const { return coder_ != nullptr; }
    TWaveIn &Capture() { return *waveIn_; }
    TAudioMixer &Mixer() { return *mixer_; }
    // Recording devices with their mixers; -1 when there is none.
    int ListRecordingDevices();
    void ChooseRecordingSource();

    QPushButton *btnStart = nullptr, *btnStop = nullptr, *btnPlay = nullptr, *btnSaveAs = nullptr,
                *btnClear = nullptr, *btnLocate = nullptr, *btnBrowse = nullptr, *btnDefault = nullptr,
                *btnReport = nullptr, *btnCancel = nullptr, *btnFileInfo = nullptr;
    QComboBox *cbbRecFiles = nullptr, *cbbAttributes = nullptr, *cbbDevice = nullptr, *cbbDestination = nullptr,
              *cbbConnection = nullptr;
    QLabel *lblTempPath = nullptr, *lblTimeCounter = nullptr, *lblSizeCounter = nullptr;
    QLineEdit *edtPath = nullptr;
    QGroupBox *rgFormat = nullptr;
    QRadioButton *rbWave = nullptr, *rbMP3 = nullptr;
    QSlider *trckbrVolume = nullptr;
    QCheckBox *chkSelectMute = nullptr, *chkSplitByTitle = nullptr;
    QProgressBar *pbTransform = nullptr;
    QFileDialog *dlgSave = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void CreateControls();
    void LoadSettings();
    void FillAttributes();
    void AttributeChanged(int row);
    void PathChanged();
    void SaveList();
    void ListDestinations(int device);
    void ListConnections(int destination);
    int SelectedDestination() const;
    void DeviceChanged();
    void DestinationChanged();
    void ConnectionChanged();
    void ApplyLevel(int level);
    void FormatChanged();
    void SetControlsEnabled(bool on, bool devicesToo = true);
    bool BeginRecording(const std::string &file, std::string &error);
    void StartFailed(const std::string &error);
    void OnData(const void *data, int count);
    void OnCaptureError(const std::string &message);
    void EndRecording();
    void ShowCounters(std::int64_t bytes);
    bool WriteMp3(const void *data, std::size_t count);
    bool FileStillThere() const;
    void RescueRecording();
    void CheckTitle();
    // The next recording's name: after the stream's title when splitting by
    // title, else after the station or address.
    std::string MakeNewName();

    std::unique_ptr<TAudioMixer> mixer_;
    std::unique_ptr<TWaveIn> waveIn_;
    std::unique_ptr<TLameCoder> coder_;
    std::vector<int> deviceMixer_;  // device list index -> mixer
    std::vector<int> destinations_; // destination list index -> destination
    bool mp3_ = false;
    int mp3File_ = -1;
    int keepFd_ = -1; // the recording's file, kept open so that it outlives its folder
    std::string file_;
    std::vector<std::uint8_t> outBuffer_;
    std::string chunk_;
    std::size_t chunkBytes_ = 0;
    std::size_t pending_ = 0;
    std::int64_t usedBytes_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::string lastTitle_;
    bool converting_ = false;
    bool applyingLevel_ = false;
};
