#include "platform/FlashControl.h"

#include "core/IniFile.h"
#include "platform/WMPControl.h"

#include <cmath>
#include <filesystem>
#include <map>

namespace {

std::string XmlText(const std::string &text)
{
    static const std::pair<const char *, char> kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
    std::string plain;
    // One pass from left to right, so "&amp;lt;" gives "&lt;" and not "<". Unknown entities are
    // kept as they are.
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto &[entity, c] : kEntities) {
            if (text.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
                plain += c;
                i += std::char_traits<char>::length(entity);
                replaced = true;
                break;
            }
        }
        if (!replaced)
            plain += text[i++];
    }
    return plain;
}

std::string XmlEscaped(const std::string &text)
{
    std::string escaped;
    for (char c : text) {
        // Only what element text needs is escaped; quotes pass unchanged.
        switch (c) {
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '&': escaped += "&amp;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string UrlDecoded(const std::string &text)
{
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        // A '%' needs two hex digits after it: "%2F" gives '/' (2*16+15 = 47). A stray '%' stays,
        // and '+' is not turned into a space.
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            plain += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

// Rounds to the nearest whole number: 1234.6 gives <number>1235</number>.
std::string Number(double value) { return "<number>" + std::to_string(std::lround(value)) + "</number>"; }

} // namespace

std::string FlashRequest(const std::string &function, const std::string &arguments)
{
    return "<invoke name=\"" + function + "\" returntype=\"xml\"><arguments>" + arguments + "</arguments></invoke>";
}

bool ParseFlashRequest(const std::string &request, std::string &function, std::vector<TFlashArgument> &arguments)
{
    function.clear();
    arguments.clear();
    const auto first = request.find('"');
    const auto second = first == std::string::npos ? first : request.find('"', first + 1);
    if (request.rfind("<invoke", 0) != 0 || second == std::string::npos)
        return false;
    // The function is the text between the first two double quotes, so the name attribute must
    // come first.
    function = request.substr(first + 1, second - first - 1);
    const auto open = request.find("<arguments>", second);
    // With no argument list the request is valid only as "<arguments/>" or with no arguments
    // element at all.
    if (open == std::string::npos)
        return request.find("<arguments/>", second) != std::string::npos ||
               request.find("<arguments", second) == std::string::npos;
    const auto close = request.find("</arguments>", open);
    if (close == std::string::npos)
        return false;
    // 11 is the length of "<arguments>".
    const std::string list = request.substr(open + 11, close - open - 11);
    for (size_t at = 0; at < list.size();) {
        if (list[at] == ' ' || list[at] == '\n' || list[at] == '\r' || list[at] == '\t') {
            ++at;
            continue;
        }
        bool known = false;
        for (const char *type : {"string", "number"}) {
            const std::string start = std::string("<") + type + ">", end = std::string("</") + type + ">";
            if (list.compare(at, start.size(), start) == 0) {
                const auto stop = list.find(end, at + start.size());
                if (stop == std::string::npos)
                    return false;
                arguments.push_back({type, XmlText(list.substr(at + start.size(), stop - at - start.size()))});
                at = stop + end.size();
                known = true;
                break;
            }
        }
        for (const char *type : {"true", "false", "null", "undefined"}) {
            const std::string tag = std::string("<") + type + "/>";
            if (!known && list.compare(at, tag.size(), tag) == 0) {
                arguments.push_back({type, {}});
                at += tag.size();
                known = true;
            }
        }
        // Any other element fails the whole request.
        if (!known)
            return false;
    }
    return true;
}

std::string MovieStreamAddress(const std::string &query)
{
    std::map<std::string, std::string> values;
    size_t at = 0;
    while (at <= query.size()) {
        const auto end = std::min(query.find('&', at), query.size());
        const std::string pair = query.substr(at, end - at);
        const auto eq = pair.find('=');
        if (eq != std::string::npos)
            values.emplace(pair.substr(0, eq), UrlDecoded(pair.substr(eq + 1)));
        at = end + 1;
    }
    const auto value = [&values](const char *key) {
        const auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    };
    if (!value("url").empty())
        return value("url");
    const std::string streamer = value("streamer"), file = value("file");
    // "url" wins. Otherwise streamer "a/b" and file "c" give "a/b/c", and the '/' is not doubled.
    // File alone is used when there is no streamer.
    if (!streamer.empty() && !file.empty())
        return streamer + (streamer.back() == '/' ? "" : "/") + file;
    return file;
}

bool IsPlayerMovie(const std::string &path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) &&
           IniFile(path).ReadInteger("Movie", "Protocol", 0) == 1;
}

FlashControl::FlashControl(QWidget *parent) : QWidget(parent)
{
    // Parented to this widget, which owns and deletes it.
    wmp_ = new WMPControl(this);
    wmp_->setGeometry(rect());
    wmp_->SetStretchToFit(true);
    wmp_->SetUiMode("none");
    wmp_->settings().SetEnableErrorDialogs(false);
    wmp_->settings().SetAutoStart(true);
    wmp_->OnOpenStateChange = [this](int state) { OpenStateChange(state); };
    wmp_->OnPlayStateChange = [this](int state) { PlayStateChange(state); };
    wmp_->OnMediaError = [this] { MovieError(wmp_->errorReason(), wmp_->errorDetail()); };
    setAutoFillBackground(true);
    SetBackgroundColor(backgroundColor_);
}

FlashControl::~FlashControl()
{
    // The player control is deleted with the widget's children after this body has run, so its
    // events must not reach members already destroyed.
    wmp_->OnOpenStateChange = nullptr;
    wmp_->OnPlayStateChange = nullptr;
    wmp_->OnMediaError = nullptr;
}

void FlashControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    wmp_->setGeometry(rect());
}

void FlashControl::SetBackgroundColor(int color)
{
    backgroundColor_ = color;
    QPalette p = palette();
    // Only the low 24 bits are kept as RGB; auto-fill paints this colour behind the player.
    p.setColor(QPalette::Window, QColor::fromRgb(static_cast<QRgb>(color & 0xFFFFFF)));
    setPalette(p);
}

void FlashControl::SetMovie(const std::string &address)
{
    // Queued events from earlier movies now carry an old load number and are dropped.
    ++loads_;
    movie_ = address;
    running_ = false;
    clipOpening_ = clipOpen_ = metaDataSent_ = false;
    failure_ = TMediaFailure::None;
    failureDetail_.clear();
    // The previous stream is stopped first, so an address that fails leaves nothing playing.
    wmp_->SetURL({});
    if (address == "file://" || address.empty())
        return;
    const auto query = address.find('?');
    const std::string path = address.rfind("file://", 0) == 0 ? address.substr(7, query - 7) : std::string();
    if (!IsPlayerMovie(path)) {
        MovieError(TMediaFailure::Other, "no player movie at " + address.substr(0, query));
        return;
    }
    const std::string stream = query == std::string::npos ? std::string() : MovieStreamAddress(address.substr(query + 1));
    if (stream.empty()) {
        MovieError(TMediaFailure::NotFound, "the movie names no stream");
        return;
    }
    running_ = true;
    // Ready is raised before the stream is set, so it comes ahead of the player's own states.
    RaiseState(msReady);
    wmp_->SetURL(stream);
}

void FlashControl::Raise(const std::string &function, const std::string &arguments)
{
    const int load = loads_;
    const std::string request = FlashRequest(function, arguments);
    QMetaObject::invokeMethod(
        this,
        [this, load, request] {
            // The handler runs after the current call has returned, and only while the same movie
            // is loaded.
            if (load == loads_ && OnFlashCall)
                OnFlashCall(request);
        },
        Qt::QueuedConnection);
}

void FlashControl::RaiseState(int state) { Raise("OnStateChange", "<string>" + std::to_string(state) + "</string>"); }

void FlashControl::MovieError(TMediaFailure failure, const std::string &detail)
{
    running_ = false;
    failure_ = failure;
    failureDetail_ = detail;
    Raise("OnError", "<string>" + XmlEscaped(detail) + "</string>");
}

void FlashControl::OpenStateChange(int state)
{
    if (!running_)
        return;
    if (state == WMPControl::wmposMediaConnecting) {
        // clipOpen_ counts only after connecting was seen for this movie.
        clipOpening_ = true;
        RaiseState(msConnecting);
    } else if (state == WMPControl::wmposMediaOpen && clipOpening_) {
        clipOpen_ = true;
    }
}

void FlashControl::PlayStateChange(int state)
{
    // What the last stream reports after the movie changed is not the movie's.
    if (!running_ || !clipOpening_)
        return;
    switch (state) {
    case WMPControl::wmppsBuffering: RaiseState(msBuffering); break;
    case WMPControl::wmppsPlaying:
        // The stream's length and picture size are known once it plays.
        if (clipOpen_ && !metaDataSent_) {
            // Sent once per movie.
            metaDataSent_ = true;
            Raise("OnRecvMetaData");
        }
        RaiseState(msPlaying);
        break;
    case WMPControl::wmppsPaused: RaiseState(msPaused); break;
    case WMPControl::wmppsMediaEnded: RaiseState(msEnded); break;
    case WMPControl::wmppsStopped: RaiseState(msStopped); break;
    default: break;
    }
}

std::string FlashControl::Property(const std::string &name) const
{
    if (!running_)
        return {};
    WMPControl::TMedia &media = wmp_->currentMedia();
    if (name == "DURATION")
        return Number(media.duration() * 1000);
    if (name == "VIDEO_WIDTH")
        return Number(media.imageSourceWidth());
    if (name == "VIDEO_HEIGHT")
        return Number(media.imageSourceHeight());
    if (name == "DATARATE") {
        const int rate = wmp_->network().bitRate();
        // Bits per second reported as kbit/s. A bit rate of 0 falls back to the bandwidth.
        return Number((rate > 0 ? rate : wmp_->network().bandWidth()) / 1000.0);
    }
    if (name == "BUFFERING_PROGRESS")
        return Number(wmp_->network().bufferingProgress());
    if (name == "PLAYPOSTIME")
        return Number(wmp_->controls().currentPosition() * 1000);
    if (name == "HASVIDEO")
        return media.imageSourceWidth() > 0 && media.imageSourceHeight() > 0 ? "<true/>" : "<false/>";
    return {};
}

bool FlashControl::Command(const std::vector<TFlashArgument> &arguments)
{
    if (arguments.empty() || arguments[0].Type != "string" || !running_)
        return false;
    const std::string &command = arguments[0].Value;
    const TFlashArgument *operand = arguments.size() > 1 ? &arguments[1] : nullptr;
    // Accepts only a number argument that parses to a finite value.
    const auto number = [operand](double &value) {
        if (!operand || operand->Type != "number")
            return false;
        try {
            value = std::stod(operand->Value);
            return std::isfinite(value);
        } catch (const std::exception &) {
            return false; // no number: the command is refused
        }
    };
    double value = 0;
    if (command == "PAUSE") {
        wmp_->controls().pause();
    } else if (command == "RESUME") {
        wmp_->controls().play();
    } else if (command == "STOP") {
        // With a number the movie seeks there (in seconds).
        if (operand) {
            if (!number(value))
                return false;
            wmp_->controls().SetCurrentPosition(value);
        } else {
            wmp_->controls().stop();
        }
    } else if (command == "MUTE" && operand && (operand->Type == "true" || operand->Type == "false")) {
        wmp_->settings().SetMute(operand->Type == "true");
    } else if (command == "VOLUME" && number(value)) {
        // Rounded: 49.5 gives 50.
        wmp_->settings().SetVolume(static_cast<int>(std::lround(value)));
    } else {
        return false;
    }
    return true;
}

std::string FlashControl::CallFunction(const std::string &request)
{
    std::string function;
    std::vector<TFlashArgument> arguments;
    // An empty reply stands for a refused or unknown request.
    if (!ParseFlashRequest(request, function, arguments))
        return {};
    if (function == "getProperty" && arguments.size() == 1 && arguments[0].Type == "string")
        return Property(arguments[0].Value);
    if (function == "handleCmd" && Command(arguments))
        return "<undefined/>";
    return {};
}
