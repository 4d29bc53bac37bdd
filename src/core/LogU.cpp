/*
 * Writes log lines with a timestamped head, one mutex per TLog keeping the steps of a write
 * together. Each WriteLog asks basePath_ for the current base; when it differs from the last one,
 * Prepare derives both file names and deletes either file that is above MaxLogFileSize. FormatLine
 * then builds the line, and Append opens, appends and closes the file, the error log first for
 * error lines. The free functions all go to one TLog built on first use, whose base is UserPath()
 * plus the executable's name without extension.
 */
#include "core/LogU.h"

#include "core/CommonU.h"
#include "core/Funs.h"
#include "core/GlobalUnit.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cxxabi.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>

namespace {

void DeleteIfOversized(const std::string &fileName)
{
    struct stat st {};
    // A stat failure, such as a missing file, leaves nothing to delete; only files above 4194304
    // bytes (4 MiB) are removed.
    if (stat(fileName.c_str(), &st) == 0 && st.st_size > MaxLogFileSize)
        unlink(fileName.c_str());
}

std::string ProgramLogBase()
{
    // The executable's name is fixed for the run, so it is computed once; UserPath() is asked
    // again at every write.
    static const std::string exeName = FileNameWithoutExt(ExecutableFileName());
    return UserPath() + exeName;
}

TLog &ProgramLog()
{
    // A function-local static is built on first use with thread-safe initialisation, so the first
    // WriteLog from any thread creates it.
    static TLog log(ProgramLogBase);
    return log;
}

} // namespace

TLog::TLog(std::function<std::string()> basePath) : basePath_(std::move(basePath)) {}

void TLog::WriteLog(const std::string &text, bool error)
{
    // The base is fetched before the lock, so basePath_ runs outside the mutex.
    const std::string base = basePath_();
    // Serialised, so that two threads never lose or interleave lines.
    const std::lock_guard lock(mutex_);
    // Prepare runs on the first write and again only when the base changes, which is also the only
    // time oversized files are deleted.
    if (base != preparedBase_)
        Prepare(base);
    const std::string line = FormatLine(text);
    if (error)
        Append(errorName_, line);
    Append(generalName_, line);
}

void TLog::LogException(const std::string &label, const std::exception &e)
{
    WriteLog("!!!Exception : " + label + " (" + ExceptionClassName(e) + ": " + e.what() + ")", true);
}

std::string TLog::GeneralFileName() const
{
    const std::lock_guard lock(mutex_);
    return generalName_;
}

std::string TLog::ErrorFileName() const
{
    const std::lock_guard lock(mutex_);
    return errorName_;
}

void TLog::Prepare(const std::string &base)
{
    // The thread of the run's first line keeps the short line form, also when
    // the files move to another folder.
    if (firstThreadId_ == 0) {
        processId_ = getpid();
        firstThreadId_ = gettid();
    }
    preparedBase_ = base;
    generalName_ = base + ".log";
    errorName_ = base + "E.log";
    DeleteIfOversized(generalName_);
    DeleteIfOversized(errorName_);
}

void TLog::Append(const std::string &fileName, const std::string &text) const
{
    // The file is opened and closed for every line, so a file deleted or moved between lines is
    // recreated at the next one; O_APPEND puts each write at the current end.
    const int fd = open(fileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        // A short write continues from where it stopped; an error or a zero-length write drops the
        // rest of the line.
        if (n <= 0)
            break;
        done += size_t(n);
    }
    close(fd);
}

std::string TLog::FormatLine(const std::string &text) const
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm tm {};
    localtime_r(&now.tv_sec, &tm);
    char head[80];
    // The head is "[pid] YYYY-MM-DD HH:MM:SS.mmm" with the process id as eight hex digits; for
    // example, pid 4660 prints as "[00001234]".
    int n = std::snprintf(head, sizeof head, "[%.8X] %.4d-%.2d-%.2d %.2d:%.2d:%.2d.%.3d", unsigned(processId_),
                          tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                          int(now.tv_nsec / 1000000));
    const pid_t thread = gettid();
    // Lines from the run's first thread get two blanks; any other thread adds its own id, for
    // example " [00001235] ".
    if (thread == firstThreadId_)
        std::snprintf(head + n, sizeof head - size_t(n), "  ");
    else
        std::snprintf(head + n, sizeof head - size_t(n), " [%.8X] ", unsigned(thread));
    return head + text + "\r\n";
}

std::string ExceptionClassName(const std::exception &e)
{
    const char *mangled = typeid(e).name();
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter; typeid on the
    // reference gives the dynamic type, not std::exception.
    const std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                                &std::free);
    // When demangling fails (status not 0), the raw mangled name is written instead.
    return status == 0 && demangled ? demangled.get() : mangled;
}

void WriteLog(const std::string &text, bool error) { ProgramLog().WriteLog(text, error); }

void LogException(const std::string &label, const std::exception &e) { ProgramLog().LogException(label, e); }

void LogSwallowedException(const std::string &where)
{
    try {
        // A bare rethrow needs an exception being handled, so this function must be called from
        // inside a catch block; otherwise std::terminate is called.
        throw;
    } catch (const std::exception &e) {
        LogException(where, e);
    } catch (...) {
        WriteLog(where + ": an exception of unknown type was ignored", true);
    }
}
