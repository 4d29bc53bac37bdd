// Plays each address read from standard input (one a line) through the
// playback controller, as the user's address, replacing the one before;
// ends when the input ends. Prints each player state code with the time, for
// the soak benchmark (soak.py).
//   orvane_soak_player [AUDIO-OUTPUT] < addresses

#include "playback/PlayDisplay.h"
#include "playback/PlaybackController.h"
#include "platform/WMPControl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// The main window's part: nothing is shown.
class TNoDisplay : public TPlayDisplay {
public:
    void SetStateText(const std::string &) override {}
    void SetSpeedText(const std::string &) override {}
    void SetElapsedText(const std::string &) override {}
    void SetElapsedDigits(const std::string &) override {}
    void ShowName(const std::string &, const std::string &) override {}
    void ShowPlayState(int) override {}
    void SetTrayActive(bool, int) override {}
    void PlaceProgressThumb(double) override {}
    bool MainWindowShown() const override { return false; }
    void SetMemoryTrimCountdown(int) override {}
    int InfoBarCountdown() const override { return 0; }
    void SetInfoBarCountdown(int) override {}
};

// One line from the descriptor; false at its end.
bool ReadLine(int fd, std::string &line)
{
    line.clear();
    char c;
    while (read(fd, &c, 1) == 1) {
        if (c == '\n')
            return true;
        line += c;
    }
    return !line.empty();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc > 1) {
        TWMPEngineOptions options = WMPControl::DefaultOptions();
        options.AudioOutput = argv[1];
        WMPControl::SetDefaultOptions(options);
    }
    QElapsedTimer clock;
    clock.start();
    TNoDisplay display;
    TPlaybackController playback(display);
    playback.SetReconnect(false, 0, 0);
    QObject::connect(&playback, &TPlaybackController::StateCodeHandled, [&clock](int code) {
        std::printf("%lld %d\n", static_cast<long long>(clock.elapsed()), code);
        std::fflush(stdout);
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string address;
        if (!ReadLine(STDIN_FILENO, address)) {
            input.setEnabled(false);
            app.quit();
            return;
        }
        playback.PlayAddress(address, std::string(), '2');
    });
    return app.exec();
}
