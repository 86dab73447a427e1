/*
 * Tests StanzaScanner, which reads the raw push stream in pieces of any size and gives one Verdict
 * from Pass, TooDeep, TooLarge and Malformed, under Limits of element depth and bytes per stanza.
 * Each verdict row is fed whole, byte by byte, and cut in two at every position, and all three
 * must give the same verdict; once a refusal is given, later input cannot change it. The default
 * rows check the caps a scanner built without Limits runs with.
 */
#include "push/StanzaScanner.h"

#include <QTest>

#include <string>

// This registration lets Verdict serve as a QTest data column and be compared with QCOMPARE.
Q_DECLARE_METATYPE(StanzaScanner::Verdict)

namespace {

using Verdict = StanzaScanner::Verdict;

// The stream header has the streams namespace and is not counted as a stanza, unlike the variant
// headers in the TooLarge rows.
const std::string Header = "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                           "xmlns:stream='http://etherx.jabber.org/streams' id='s7' version='1.0'>";

std::string repeated(const std::string &text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// "<m>xxx</m>" of exactly the given length.
std::string stanzaOf(std::size_t bytes) {
    // 7 is the length of "<m>" plus "</m>", so bytes must be at least 7: stanzaOf(200) holds 193
    // x's.
    return "<m>" + std::string(bytes - 7, 'x') + "</m>";
}

// "<m a='xxx'/>" of exactly the given length: a stanza that ends with its start tag.
std::string emptyStanzaOf(std::size_t bytes) {
    // 9 is the length of "<m a='" plus "'/>".
    return "<m a='" + std::string(bytes - 9, 'x') + "'/>";
}

Verdict scanInPieces(const std::string &input, StanzaScanner::Limits limits, std::size_t cut) {
    StanzaScanner scanner(limits);
    // The first piece's verdict is ignored: the second call returns the verdict for both pieces
    // together.
    scanner.scan(std::string_view(input).substr(0, cut));
    return scanner.scan(std::string_view(input).substr(cut));
}

} // namespace

// The pre-scanner over the push stream: what it lets through to the XMPP library and what closes the stream.
// Every input is also fed byte by byte and cut in two at every position: the bytes may arrive split anywhere.
class TestStanzaScanner : public QObject {
    Q_OBJECT
private slots:
    void verdicts_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<Verdict>("verdict");
        const auto row = [](const char *name, const std::string &input, int depth, int bytes,
                            Verdict verdict) {
            QTest::newRow(name) << QByteArray::fromStdString(input) << depth << bytes << verdict;
        };
        // The byte cap here is too large to matter, so only depth and syntax decide these rows.
        constexpr int Wide = 1000;

        // The header appears twice, as a restart after sign-in, and neither counts toward depth.
        // The iq, bind and jid nesting needs a limit of 3, and the apostrophe inside a
        // double-quoted value and the character references pass.
        row("sign-in, restarts and a push pass",
            Header +
                "<stream:features><mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><mechanism>SCRAM-SHA-1"
                "</mechanism></mechanisms></stream:features><success "
                "xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>" +
                Header +
                "<iq type='result' id='b1'><bind "
                "xmlns='urn:ietf:params:xml:ns:xmpp-bind'><jid>13800000004@venora"
                ".test/lumio_app</jid></bind></iq> \n<message from='push@venora.test' type=\"chat\" "
                "x=\"it's\">"
                "<body>{&quot;title&quot;:&quot;&#x79EF;&#20998;&lt;br&gt;&amp;&apos;&quot;}</body></message>"
                "</stream:stream>",
            3, Wide, Verdict::Pass);
        // Depth counts from the stanza's own element: a, b and c make 3.
        row("a stanza at the depth limit passes", Header + "<a><b><c/></b><b><c></c></b></a>", 3, Wide,
            Verdict::Pass);
        row("a stanza one deeper is refused", Header + "<a><b><c><d/></c></b></a>", 3, Wide,
            Verdict::TooDeep);
        row("a deep nest is refused", Header + "<message>" + repeated("<a>", 100), 3, Wide, Verdict::TooDeep);
        row("stream restarts add no depth", repeated(Header + "<a/>", 40), 1, Wide, Verdict::Pass);
        row("'>' and '/>' inside attribute values",
            Header + repeated("<a x='>'/><a y=\"/>\" z='a>b'></a>", 5), 1, Wide, Verdict::Pass);
        row("tags inside CDATA are text", Header + "<a><![CDATA[<b><c><d>]]]></a>< ![CDATA[<e>]]>", 1, Wide,
            Verdict::Pass);
        // Only "]]>" ends a section: a '>' right after its start, "]>", "]]" followed by anything but '>',
        // and "]] >" leave the tags after them as text.
        row("CDATA holding ']>' and ']]' before its end",
            Header + "<a><![CDATA[><b>]><b> ]>]<b> ]]<b> ]]x><b> ]] ><b>]]]]></a>", 1, Wide, Verdict::Pass);
        // "]]>" ends the section, so the "<b/>" after it is at depth 2, over the limit of 1.
        row("tags after a CDATA section count again", Header + "<a><![CDATA[ ]] ]>]]><b/></a>", 1, Wide,
            Verdict::TooDeep);
        // Space after '<', around '=' and before '>' or "/>" is accepted, and so is space in the
        // end tag "</ a>".
        row("space where the parser allows it", Header + "<  a  x = '1'\t><b/ ></ a>", 2, Wide,
            Verdict::Pass);
        row("a comment is refused", Header + "<a><!-- <b> --></a>", 3, Wide, Verdict::Malformed);
        row("a DOCTYPE is refused", "<!DOCTYPE stream>" + Header, 3, Wide, Verdict::Malformed);
        row("a processing instruction in a stanza is refused", Header + "<a><?b c='1'?></a>", 3, Wide,
            Verdict::Malformed);
        row("a processing instruction between stanzas is refused", Header + "<?b c='1'?>", 3, Wide,
            Verdict::Malformed);
        row("the XML declaration inside a stanza is refused", Header + "<a><?xml version='1.0'?></a>", 3,
            Wide, Verdict::Malformed);
        row("'\"' in a value quoted with ' is refused", Header + "<a x='say \"hi\"'/>", 3, Wide,
            Verdict::Malformed);
        row("'<' in a value is refused", Header + "<a x=\"<b>\"/>", 3, Wide, Verdict::Malformed);
        row("'<' inside a tag is refused", Header + "<a <b>", 3, Wide, Verdict::Malformed);
        // A self-closing element named stream is counted as still open, so the next element
        // reaches depth 3, over the limit of 2.
        row("an empty element named stream stays open", Header + "<a><stream:stream/><stream/></a>", 2, Wide,
            Verdict::TooDeep);
        // End tags named stream pop nothing, so the second <b> is at depth 3.
        row("an end tag named stream closes nothing", Header + "<a><b></stream:stream><b></stream>", 2, Wide,
            Verdict::TooDeep);
        row("an end tag of another stream-named element closes it",
            Header + repeated("<a><x:stream></x:stream></a>", 3), 2, Wide, Verdict::Pass);
        // A numeric reference of up to seven digits, decimal or hex, passes, and the next row
        // refuses eight.
        row("references as long as the parser reads pass",
            Header + "<m a='&#x10FFFD;'>&#1234567;&#x4E2D;&amp;</m>", 1, Wide, Verdict::Pass);
        row("a longer reference is refused", Header + "<m>&#12345678;</m>", 1, Wide, Verdict::Malformed);
        // The refusal comes without waiting for a ';' that may never come.
        row("an unterminated reference is refused at once", Header + "<m>&" + std::string(9, 'a'), 1, Wide,
            Verdict::Malformed);
        row("an unterminated reference in a value is refused", Header + "<m a='&" + std::string(9, 'a'), 1,
            Wide, Verdict::Malformed);

        constexpr int Cap = 200;
        row("a stanza of exactly the cap passes", Header + stanzaOf(Cap), 3, Cap, Verdict::Pass);
        row("a stanza one byte over the cap is refused", Header + stanzaOf(Cap + 1), 3, Cap,
            Verdict::TooLarge);
        // The count starts again at each stanza, so three stanzas of exactly 200 bytes in a row
        // all pass.
        row("empty stanzas of exactly the cap, one after another", Header + repeated(emptyStanzaOf(Cap), 3),
            3, Cap, Verdict::Pass);
        row("an empty stanza one byte over the cap is refused", Header + emptyStanzaOf(Cap + 1), 3, Cap,
            Verdict::TooLarge);
        row("stanzas under the cap pass however many", Header + repeated(stanzaOf(Cap - 10) + "\n", 6), 3,
            Cap, Verdict::Pass);
        // 100 spaces plus a 101-byte stanza come to 201 bytes, one over the cap.
        row("text between stanzas counts toward the next",
            Header + std::string(Cap / 2, ' ') + stanzaOf(Cap / 2 + 1), 3, Cap, Verdict::TooLarge);
        // A stanza that never closes is refused as soon as it passes the cap.
        row("an endless stanza is refused", Header + "<message><body>" + std::string(2 * Cap, 'x'), 3, Cap,
            Verdict::TooLarge);
        // Without a recognized header the opening tag is an ordinary stanza, so it and its 50
        // four-byte children count as one stanza of more than 200 bytes.
        row("a header without the streams namespace is a stanza",
            "<stream:stream xmlns='jabber:client'>" + repeated("<m/>", Cap / 4), 3, Cap, Verdict::TooLarge);
        row("a header whose namespace holds a reference is a stanza",
            "<stream:stream xmlns:stream='http&#x3A;//etherx.jabber.org/streams'>" +
                repeated("<m/>", Cap / 4),
            3, Cap, Verdict::TooLarge);
        row("a header that declares the namespace again is a stanza",
            "<stream:stream xmlns:stream='http://etherx.jabber.org/streams' xmlns:stream='urn:x'>" +
                repeated("<m/>", Cap / 4),
            3, Cap, Verdict::TooLarge);
        row("a header of another form is a stanza",
            "<stream xmlns='http://etherx.jabber.org/streams'>" + repeated("<m/>", Cap / 4), 3, Cap,
            Verdict::TooLarge);
        // After a proper header each "<m/>" is its own 4-byte stanza, far under the cap.
        row("the same stanzas after a header pass", Header + repeated("<m/>", Cap / 4), 3, Cap,
            Verdict::Pass);
    }

    void verdicts() {
        QFETCH(QByteArray, input);
        QFETCH(int, depth);
        QFETCH(int, bytes);
        QFETCH(Verdict, verdict);
        const std::string text = input.toStdString();
        // The first field is the depth limit and the second the byte cap of one stanza.
        const StanzaScanner::Limits limits{depth, std::size_t(bytes)};

        StanzaScanner whole(limits);
        // The whole-input scan returns its verdict at once, and verdict() reports it again after
        // the byte-by-byte feed.
        QCOMPARE(whole.scan(text), verdict);
        // A refusal stands, whatever follows.
        QCOMPARE(whole.scan(Header + "<m/>"), verdict);

        StanzaScanner byByte(limits);
        for (const char c : text)
            byByte.scan(std::string_view(&c, 1));
        QCOMPARE(byByte.verdict(), verdict);

        // Cutting between every pair of bytes covers a split inside a tag, a quoted value, a
        // reference and a CDATA marker.
        for (std::size_t cut = 1; cut < text.size(); ++cut) {
            const Verdict split = scanInPieces(text, limits, cut);
            QVERIFY2(split == verdict, qPrintable(QStringLiteral("cut at %1").arg(cut)));
        }
    }

    // The caps the client runs with: room for a push several times over, none for the hostile stanzas.
    void defaultLimits_data() {
        QTest::addColumn<QByteArray>("stanza");
        QTest::addColumn<Verdict>("verdict");
        // The body repeats a 22-byte piece 3000 times, about 66000 bytes, which must fit under the
        // default byte cap.
        const std::string push = "<message from='push@venora.test' to='13800000004@venora.test/lumio_app' "
                                 "type='chat'><body>" +
                                 repeated("\\u79ef\\u5206&lt;br&gt;", 3000) + "</body></message>";
        QTest::newRow("a long push") << QByteArray::fromStdString(push) << Verdict::Pass;
        // The default depth limit lets 32 nested elements pass and refuses 33.
        QTest::newRow("32 levels") << QByteArray::fromStdString(repeated("<a>", 32) + repeated("</a>", 32))
                                   << Verdict::Pass;
        QTest::newRow("33 levels") << QByteArray::fromStdString(repeated("<a>", 33)) << Verdict::TooDeep;
        QTest::newRow("a million levels")
            << QByteArray::fromStdString(repeated("<a>", 1000000)) << Verdict::TooDeep;
        // 256 KiB of body text in one stanza is over the default byte cap.
        QTest::newRow("256 KiB of one body")
            << QByteArray::fromStdString("<message><body>" + std::string(256 * 1024, 'x'))
            << Verdict::TooLarge;
    }

    void defaultLimits() {
        QFETCH(QByteArray, stanza);
        QFETCH(Verdict, verdict);
        StanzaScanner scanner;
        // The header alone passes, and the stanza scanned after it is judged under the default
        // caps.
        QCOMPARE(scanner.scan(Header), Verdict::Pass);
        QCOMPARE(scanner.scan(stanza.toStdString()), verdict);
    }
};

// A core application without a GUI is created, which is all these tests need.
QTEST_GUILESS_MAIN(TestStanzaScanner)
#include "tst_stanzascanner.moc"
