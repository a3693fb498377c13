/*
 * Makes the file list's date and time texts from a locale: the date in its short format, and the
 * time in its long format with the zone field removed. Both texts are converted to local 8-bit
 * bytes.
 */
#include "shell/qt/LocaleDates.h"

#include <QDate>
#include <QTime>

namespace ktrb {

namespace {

// The locale's long time format less its time-zone field ("t", outside quotes)
// and the blank before it.
QString LongTimeFormatWithoutZone(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (QChar c : format) {
        // A quote toggles quoting, so a 't' inside a quoted literal is kept as text.
        if (c == u'\'') quoted = !quoted;
        if (!quoted && c == u't') {
            while (!result.isEmpty() && result.back().isSpace()) result.chop(1);
            continue;
        }
        result += c;
    }
    return result.trimmed();
}

std::string Bytes(const QString& text) { return text.toLocal8Bit().toStdString(); }

}  // namespace

DateTextFormat LocaleDateTextFormat(const QLocale& locale)
{
    // Worked out once; each lambda keeps its own copy of the locale and the format.
    const QString timeFormat = LongTimeFormatWithoutZone(locale);
    return DateTextFormat{
        [locale](const DosDateTime& t) {
            return Bytes(locale.toString(QDate(t.year, t.month, t.day), QLocale::ShortFormat));
        },
        [locale, timeFormat](const DosDateTime& t) {
            return Bytes(locale.toString(QTime(t.hour, t.minute, t.second), timeFormat));
        },
    };
}

}  // namespace ktrb
