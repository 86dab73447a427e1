#include "push/StanzaScanner.h"

namespace {

constexpr std::string_view StreamNamespace = "http://etherx.jabber.org/streams";
constexpr std::string_view CDataOpening = "[CDATA[";
// gloox reads a character reference of at most 8 characters between '&' and ';' ("&#x10FFFD;"); it keeps
// everything after a longer one's '&' and reads it all again with each new piece, until it finds the ';'.
constexpr int MaxReferenceLength = 8;
// Names and values are compared only with short texts; anything longer is kept cut, one past this.
constexpr std::size_t KeptLength = 64;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void keep(std::string &text, char c) {
    if (text.size() <= KeptLength)
        text += c;
}

std::string_view prefixOf(std::string_view name) {
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

std::string_view localNameOf(std::string_view name) {
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

} // namespace

StanzaScanner::StanzaScanner(Limits limits)
    : m_limits(limits) {}

StanzaScanner::StanzaScanner()
    : StanzaScanner(Limits()) {}

const char *StanzaScanner::reason(Verdict verdict) {
    switch (verdict) {
    case Verdict::Pass:
        return "";
    case Verdict::TooDeep:
        return "stanza-too-deep";
    case Verdict::TooLarge:
        return "stanza-too-large";
    case Verdict::Malformed:
        return "malformed-xml";
    }
    return "";
}

StanzaScanner::Verdict StanzaScanner::scan(std::string_view bytes) {
    for (const char c : bytes) {
        if (m_verdict != Verdict::Pass)
            break;
        if (++m_unitBytes > m_limits.bytes) {
            refuse(Verdict::TooLarge);
            break;
        }
        step(c);
    }
    return m_verdict;
}

void StanzaScanner::step(char c) {
    switch (m_state) {
    case State::Text:
        if (c == '<')
            m_state = State::Open;
        else if (c == '&')
            m_referenceLength = 0, m_state = State::Reference;
        return;
    case State::Reference:
    case State::ValueReference:
        if (c == ';')
            m_state = m_state == State::Reference ? State::Text : State::Value;
        else if (++m_referenceLength > MaxReferenceLength)
            refuse(Verdict::Malformed);
        return;
    case State::Open:
        if (isSpace(c))
            return;
        if (c == '/') {
            m_name.clear();
            m_state = State::EndName;
        } else if (c == '!') {
            m_matched = 0;
            m_state = State::Bang;
        } else if (c == '?') {
            startTag();
            m_declaration = true;
        } else if (c == '<' || c == '>' || c == '&') {
            refuse(Verdict::Malformed);
        } else {
            startTag();
            keep(m_name, c);
        }
        return;
    case State::Name:
        if (isSpace(c))
            m_state = State::InTag;
        else if (c == '/' && !m_declaration)
            m_state = State::SlashInTag;
        else if (c == '>' && !m_declaration)
            finishStartTag(false);
        else if (c == '<' || c == '>' || c == '/' || c == '?' || c == '!' || c == '&')
            refuse(Verdict::Malformed);
        else
            keep(m_name, c);
        if (m_declaration && m_state != State::Name && m_verdict == Verdict::Pass && m_name != "xml")
            refuse(Verdict::Malformed); // a processing instruction
        if (m_declaration && m_depth > 0)
            refuse(Verdict::Malformed); // the declaration belongs between stanzas
        return;
    case State::InTag:
    case State::AfterValue:
        if (isSpace(c)) {
            m_state = State::InTag;
        } else if (c == '/' && !m_declaration) {
            m_state = State::SlashInTag;
        } else if (c == '?' && m_declaration) {
            m_state = State::QuestionInTag;
        } else if (c == '>' && !m_declaration) {
            finishStartTag(false);
        } else if (m_state == State::InTag && c != '<' && c != '>' && c != '/' && c != '?' && c != '!' &&
                   c != '&' && c != '=' && c != '\'' && c != '"') {
            m_attribute.clear();
            keep(m_attribute, c);
            m_state = State::AttributeName;
        } else {
            refuse(Verdict::Malformed);
        }
        return;
    case State::AttributeName:
        if (isSpace(c))
            m_state = State::BeforeEquals;
        else if (c == '=')
            m_state = State::BeforeValue;
        else if (c == '<' || c == '>' || c == '/' || c == '?' || c == '!' || c == '&' || c == '\'' ||
                 c == '"')
            refuse(Verdict::Malformed);
        else
            keep(m_attribute, c);
        return;
    case State::BeforeEquals:
        if (c == '=')
            m_state = State::BeforeValue;
        else if (!isSpace(c))
            refuse(Verdict::Malformed);
        return;
    case State::BeforeValue:
        if (c == '\'' || c == '"') {
            m_quote = c;
            m_value.clear();
            m_state = State::Value;
        } else if (!isSpace(c)) {
            refuse(Verdict::Malformed);
        }
        return;
    case State::Value:
        if (c == m_quote) {
            finishAttribute();
            m_state = State::AfterValue;
        } else if (c == '<' || c == '"') {
            // A '"' would end gloox's reading of a value quoted with '.
            refuse(Verdict::Malformed);
        } else if (c == '&') {
            // A value with a reference never counts as the stream namespace: the header sends it plain.
            m_value.assign(KeptLength + 1, '&');
            m_referenceLength = 0;
            m_state = State::ValueReference;
        } else {
            keep(m_value, c);
        }
        return;
    case State::SlashInTag:
        if (c == '>')
            finishStartTag(true);
        else if (!isSpace(c))
            refuse(Verdict::Malformed);
        return;
    case State::QuestionInTag:
        if (c == '>')
            finishDeclaration();
        else
            refuse(Verdict::Malformed);
        return;
    case State::EndName:
        if (c == '>')
            finishEndTag();
        else if (c == '<')
            refuse(Verdict::Malformed);
        else if (!(m_name.empty() && isSpace(c)))
            keep(m_name, c);
        return;
    case State::Bang:
        if (c != CDataOpening[m_matched])
            refuse(Verdict::Malformed); // a comment or a DOCTYPE
        else if (++m_matched == CDataOpening.size())
            m_matched = 0, m_state = State::CData;
        return;
    case State::CData:
        if (c == '>' && m_matched >= 2)
            m_state = State::Text;
        m_matched = c == ']' ? m_matched + 1 : 0;
        return;
    }
}

void StanzaScanner::startTag() {
    m_name.clear();
    m_declaration = false;
    m_declaresStreamNamespace = false;
    m_state = State::Name;
}

// The last declaration of a prefix holds, as in gloox.
void StanzaScanner::finishAttribute() {
    if (m_attribute == "xmlns:stream")
        m_declaresStreamNamespace = m_value == StreamNamespace;
}

// gloox takes a start tag named "stream" in the streams namespace for a new stream, wherever it comes between
// stanzas. Only the form servers send counts here: <stream:stream xmlns:stream='...streams'>; any other is
// read as a stanza, which may make the scanner count deeper than gloox, never less.
bool StanzaScanner::isStreamHeader() const {
    return m_depth == 0 && m_declaresStreamNamespace && m_name == "stream:stream";
}

// gloox may leave an element named "stream" open at its end tag (without a prefix, or with "stream").
bool StanzaScanner::nameIsStream(const std::string &name) const {
    const std::string_view prefix = prefixOf(name);
    return localNameOf(name) == "stream" && (prefix.empty() || prefix == "stream");
}

void StanzaScanner::finishStartTag(bool empty) {
    m_state = State::Text;
    if (isStreamHeader()) {
        endUnit();
        return;
    }
    if (m_depth + 1 > m_limits.depth) {
        refuse(Verdict::TooDeep);
        return;
    }
    if (!empty || nameIsStream(m_name))
        ++m_depth;
    else if (m_depth == 0)
        endUnit();
}

void StanzaScanner::finishEndTag() {
    m_state = State::Text;
    if (nameIsStream(m_name) || m_depth == 0)
        return; // "</stream:stream>" ends the stream between stanzas
    if (--m_depth == 0)
        endUnit();
}

void StanzaScanner::finishDeclaration() {
    m_state = State::Text;
    endUnit();
}
