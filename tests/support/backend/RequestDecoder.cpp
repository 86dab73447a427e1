/*
 * Turns raw request bodies into the values a test checks: urlencoded forms become a string map,
 * and multipart bodies become a list of parts cut out between boundary lines. parseMultipart
 * relies on headerParameter twice: first for the boundary in the Content-Type value, then for the
 * name and filename in each part's Content-Disposition.
 */
#include "RequestDecoder.h"

#include <QUrl>

namespace {
QString formDecoded(QByteArray text) {
    // '+' becomes a space before percent decoding, so an encoded plus (%2B) comes out as '+' and
    // is not turned into a space.
    text.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}
} // namespace

QMap<QString, QString> RequestDecoder::parseForm(const QByteArray &body) {
    QMap<QString, QString> form;
    for (const QByteArray &pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf('=');
        // A key with no '=' is kept with an empty value. When a key repeats, only the last value
        // stays, because QMap::insert replaces the earlier one.
        if (equals < 0)
            form.insert(formDecoded(pair), QString());
        else
            form.insert(formDecoded(pair.left(equals)), formDecoded(pair.mid(equals + 1)));
    }
    return form;
}

QByteArray RequestDecoder::headerParameter(const QByteArray &headerValue, const QByteArray &name) {
    for (QByteArray piece : headerValue.split(';')) {
        piece = piece.trimmed();
        const qsizetype equals = piece.indexOf('=');
        // Names match without regard to case. Pieces with no '=', such as a leading "form-data",
        // are skipped.
        if (equals < 0 || piece.left(equals).trimmed().toLower() != name.toLower())
            continue;
        QByteArray value = piece.mid(equals + 1).trimmed();
        // Only one pair of surrounding quotes is removed; anything inside them is returned as it
        // stands.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

QList<MultipartPart> RequestDecoder::parseMultipart(const QByteArray &body, const QByteArray &contentType) {
    QList<MultipartPart> parts;
    const QByteArray boundary = headerParameter(contentType, "boundary");
    if (boundary.isEmpty())
        return parts;
    const QByteArray delimiter = "--" + boundary;

    qsizetype position = body.indexOf(delimiter);
    while (position >= 0) {
        position += delimiter.size();
        // Two dashes right after a delimiter mark the closing one, for example "--b--", and end
        // the parsing.
        if (body.mid(position, 2) == "--")
            break; // closing delimiter
        if (body.mid(position, 2) == "\r\n")
            position += 2;
        // A part ends at the CRLF before the next delimiter, so that CRLF belongs to the delimiter
        // and not to the part's data.
        const qsizetype next = body.indexOf("\r\n" + delimiter, position);
        if (next < 0)
            break;
        const QByteArray raw = body.mid(position, next - position);
        const qsizetype headerEnd = raw.indexOf("\r\n\r\n");
        // A chunk without a blank line after its headers is dropped and yields no part.
        if (headerEnd >= 0) {
            MultipartPart part;
            for (const QByteArray &line : raw.left(headerEnd).split('\n')) {
                const qsizetype colon = line.indexOf(':');
                if (colon < 0)
                    continue;
                const QByteArray name = line.left(colon).trimmed().toLower();
                const QByteArray value = line.mid(colon + 1).trimmed();
                if (name == "content-disposition") {
                    part.name = QString::fromUtf8(headerParameter(value, "name"));
                    part.fileName = QString::fromUtf8(headerParameter(value, "filename"));
                } else if (name == "content-type") {
                    part.contentType = value;
                }
            }
            part.data = raw.mid(headerEnd + 4);
            parts.append(part);
        }
        // Stepping past the CRLF leaves position on the next delimiter, which the loop head then
        // skips.
        position = next + 2;
    }
    return parts;
}
