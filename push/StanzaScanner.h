#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Reads the XML of the push stream ahead of gloox, as it arrives (split anywhere), and stops the stream
// before gloox builds a stanza that is too deep or too large. gloox keeps every stanza whole until its end
// tag and copies and frees its elements recursively: a stanza a million elements deep overflows the stack,
// an endless one takes all memory.
//
// A stanza is a child of the stream's root element (<stream:stream>, which stays open for the whole
// session and opens again after STARTTLS and SASL); its bytes are counted from the end of the stanza (or
// stream header) before it, so text between stanzas counts too, as gloox keeps it. Depth counts the stanza
// itself as 1.
//
// Where gloox reads XMPP's restricted XML its own way, the scanner refuses what XMPP does not allow rather
// than follow: gloox opens an element for "<?name a='1'?>", ends a value quoted with ' at a ", and does not
// close an element for an end tag named "stream". So comments, DOCTYPEs and processing instructions (but
// the XML declaration between stanzas) are refused, as are '<' and an unescaped " in attribute values and a
// character reference longer than gloox reads (which would make it buffer the rest of the stream again and
// again); an element named "stream" inside a stanza counts as open until the stanza ends. The scanner may
// count deeper or larger than gloox, never less.
class StanzaScanner {
public:
    struct Limits {
        int depth = 32;                 // a push is a message with a body: 2
        std::size_t bytes = 256 * 1024; // a push carries a few thousand characters
    };

    enum class Verdict { Pass, TooDeep, TooLarge, Malformed };

    explicit StanzaScanner(Limits limits);
    StanzaScanner();

    // Scans the next bytes of the stream. Once the verdict is not Pass, it stays and nothing more is read.
    Verdict scan(std::string_view bytes);
    Verdict verdict() const { return m_verdict; }
    const Limits &limits() const { return m_limits; }

    // "stanza-too-deep", "stanza-too-large", "malformed-xml"; empty for Pass.
    static const char *reason(Verdict verdict);

private:
    enum class State {
        Text,
        Reference, // after '&' in text
        Open,      // after '<', before the first character that says what follows
        Name,      // name of a start tag or processing instruction
        InTag,     // between attributes
        AttributeName,
        BeforeEquals,
        BeforeValue,
        Value,
        ValueReference, // after '&' in an attribute value
        AfterValue,
        SlashInTag,    // "/" of an empty element, before its ">"
        QuestionInTag, // "?" ending the XML declaration, before its ">"
        EndName,
        Bang, // after "<!": only "[CDATA[" may follow
        CData,
    };

    void step(char c);
    void refuse(Verdict verdict) { m_verdict = verdict; }
    void startTag();
    void finishStartTag(bool empty);
    void finishEndTag();
    void finishDeclaration();
    void finishAttribute();
    void endUnit() { m_unitBytes = 0; }
    bool nameIsStream(const std::string &name) const;
    bool isStreamHeader() const;

    Limits m_limits;
    Verdict m_verdict = Verdict::Pass;
    State m_state = State::Text;
    int m_depth = 0; // open elements of the current stanza; 0 between stanzas
    std::size_t m_unitBytes = 0;

    // The tag being read. Names and values are kept only as far as the stream header needs them.
    std::string m_name;
    std::string m_attribute;
    std::string m_value;
    bool m_declaration = false; // "<?"
    bool m_declaresStreamNamespace = false;
    char m_quote = 0;
    int m_referenceLength = 0;
    std::size_t m_matched = 0; // of "[CDATA[", or of the "]" before a CDATA section's ">"
};
