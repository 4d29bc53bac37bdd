/*
 * Makes body sinks whose Write either appends to a caller's string or writes to a device. Both
 * capture their target by reference, so the target must outlive the sink.
 */
#include "network/BodySinks.h"

#include <QIODevice>

TBodySink MemorySink(std::string &body, std::size_t maxBytes)
{
    TBodySink sink;
    sink.MaxBytes = maxBytes;
    sink.Write = [&body](const char *data, std::size_t size) {
        body.append(data, size);
        return true;
    };
    return sink;
}

TBodySink DeviceSink(QIODevice &device, std::size_t maxBytes)
{
    TBodySink sink;
    sink.MaxBytes = maxBytes;
    sink.Write = [&device](const char *data, std::size_t size) {
        return device.write(data, static_cast<qint64>(size)) == static_cast<qint64>(size);
    };
    return sink;
}
