/*
 * Feeds short XML strings to XmlReader and pins the stream of nodes, flags, text, attributes and
 * error codes that comes back. Input mostly goes through readAll, which skips the prolog, calls
 * next() until it returns false, copies each node and reads the error code last, so comparing two
 * Results compares whole runs. Tests that look at the reader between calls or after an error drive
 * it directly. The closing tests vary window size, depth and input bytes, and rest on the rule
 * that the window must not change the Result.
 */
#include "io/XmlReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// A copy of one reported node. It owns its strings, so it outlives the reader's current node,
// which an error clears.
struct Node {
    std::string name;
    int flags;
    std::string text;
    std::vector<std::string> attributes;  // "name=value", counted as the molecule reader does

    bool operator==(const Node&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when an expectation fails, so it has to stay
// in the namespace of Node.
std::ostream& operator<<(std::ostream& os, const Node& n)
{
    // std::hex sticks to the stream, hence the std::dec straight after the flags. CData with
    // HasContent prints as 0x1004.
    os << "{" << n.name << ", 0x" << std::hex << n.flags << std::dec << ", \"" << n.text << "\"";
    for (const auto& a : n.attributes)
        os << ", " << a;
    return os << "}";
}

// Half the double quotes before the first ">" of the node text.
int attributeCount(const std::string& text)
{
    // Without a ">" find gives npos, which the min turns into the text's length, so the whole text
    // is counted.
    const auto end = text.begin() + static_cast<std::ptrdiff_t>(std::min(text.find('>'), text.size()));
    // Integer division drops an unpaired quote: five quotes give two attributes, one gives none.
    return static_cast<int>(std::count(text.begin(), end, '"')) / 2;
}

struct Result {
    std::vector<Node> nodes;
    int error;

    bool operator==(const Result&) const = default;
};

// Drives a reader to its end. Pass prolog as false to see what next() makes of a declaration. The
// result of skipProlog() is ignored, since input without any element is a valid case here.
Result readAll(const std::string& input, std::size_t window = 4096, bool prolog = true)
{
    XmlReader reader(input, window);
    if (prolog)
        reader.skipProlog();
    Result r;
    // A node consumes at least one character, so more nodes than characters means a loop.
    while (r.nodes.size() <= input.size() && reader.next()) {
        Node n{reader.elementName(), reader.flags(), reader.nodeText(), {}};
        for (int i = 0; i < attributeCount(n.text); ++i)
            n.attributes.push_back(reader.attributeName(i) + "=" + reader.attributeValue(i));
        r.nodes.push_back(std::move(n));
    }
    // The loop gives up at one node more than there are characters, and exactly that count fails
    // here: a reader that stops advancing gives a failed test, not a hang.
    EXPECT_LE(r.nodes.size(), input.size());
    // next() returns false both at the end and on an error; only the code tells them apart.
    r.error = reader.errorCode();
    return r;
}

// Flags of an element that is empty or holds only text. It is reported as one node, and no EndTag
// node follows.
constexpr int None = 0;
constexpr int EndTag = XmlReader::EndTag;
constexpr int HasContent = XmlReader::HasContent;
constexpr int CData = XmlReader::CData;

}  // namespace

TEST(XmlReader, FlagAndErrorValues)
{
    EXPECT_EQ(XmlReader::EndTag, 0x100);
    EXPECT_EQ(XmlReader::HasContent, 4);
    EXPECT_EQ(XmlReader::CData, 0x1000);
    EXPECT_EQ(XmlReader::ErrTruncated, 16);
    EXPECT_EQ(XmlReader::ErrEndAfterLt, 17);
    EXPECT_EQ(XmlReader::ErrMismatchedEnd, 18);
    EXPECT_EQ(XmlReader::ErrUnterminated, 19);
}

TEST(XmlReader, EmptyChildGivesStartStartEnd)
{
    const Result r = readAll("<a><b/></a>");
    ASSERT_EQ(r.nodes.size(), 3u);
    // Node text is the name, a blank, then the input from the character that ended the name: "a"
    // and ">" give "a >". An end node carries the bare name.
    EXPECT_EQ(r.nodes[0], (Node{"a", HasContent, "a >", {}}));
    EXPECT_EQ(r.nodes[1], (Node{"b", None, "b />", {}}));
    EXPECT_EQ(r.nodes[2], (Node{"a", EndTag, "a", {}}));
    EXPECT_EQ(r.error, 0);
}

TEST(XmlReader, NestedElementsReportEndTagsOfParentsOnly)
{
    const Result r = readAll("<m>\n  <a t=\"c\">\n    <a t=\"h\"/>\n    <a t=\"o\">x</a>\n  </a>\n</m>\n");
    // Four elements give six nodes: four starts, plus ends for the outer "a" and for "m". The end
    // tag after "x" is swallowed with its element.
    ASSERT_EQ(r.nodes.size(), 6u);
    EXPECT_EQ(r.nodes[0], (Node{"m", HasContent, "m >", {}}));
    EXPECT_EQ(r.nodes[1], (Node{"a", HasContent, "a  t=\"c\">", {"t=c"}}));
    EXPECT_EQ(r.nodes[2], (Node{"a", None, "a  t=\"h\"/>", {"t=h"}}));
    EXPECT_EQ(r.nodes[3], (Node{"a", None, "a  t=\"o\">x", {"t=o"}}));
    EXPECT_EQ(r.nodes[4], (Node{"a", EndTag, "a", {}}));
    EXPECT_EQ(r.nodes[5], (Node{"m", EndTag, "m", {}}));
    EXPECT_EQ(r.error, 0);
}

TEST(XmlReader, TextOnlyElementIsOneNode)
{
    const Result r = readAll("<a x=\"1\">abc</a>");
    ASSERT_EQ(r.nodes.size(), 1u);
    EXPECT_EQ(r.nodes[0], (Node{"a", None, "a  x=\"1\">abc", {"x=1"}}));
    EXPECT_EQ(r.error, 0);
}

TEST(XmlReader, LeadingBlanksOfTextAreDropped)
{
    const Result r = readAll("<a>  \n\t hi there \n</a>");
    ASSERT_EQ(r.nodes.size(), 1u);
    EXPECT_EQ(r.nodes[0].text, "a >hi there \n");
}

TEST(XmlReader, NodeTextKeepsTheCharacterThatEndedTheName)
{
    EXPECT_EQ(readAll("<ab-c x=\"1\"/>").nodes.at(0), (Node{"ab", None, "ab -c x=\"1\"/>", {"x=1"}}));
    EXPECT_EQ(readAll("<x.y/>").nodes.at(0).name, "x");
    EXPECT_EQ(readAll("<atom\ttype=\"c\"/>").nodes.at(0).text, "atom \ttype=\"c\"/>");
    // "<" and "=" lie in the name's character range; a double quote does not.
    EXPECT_EQ(readAll("<a<b/>").nodes.at(0).name, "a<b");
    // The name takes in the "=" and stops at the quote. Attribute 0 is still called "a", as the
    // text before its opening quote is "a= ".
    EXPECT_EQ(readAll("<a=\"1\"/>").nodes.at(0), (Node{"a=", None, "a= \"1\"/>", {"a=1"}}));
    // Blanks after "<" are skipped; a tag without a name still counts.
    EXPECT_EQ(readAll("< a/>").nodes.at(0).name, "a");
    EXPECT_EQ(readAll("<>x</>").nodes.at(0), (Node{"", None, " >x", {}}));
}

TEST(XmlReader, BytesAbove127EndTheName)
{
    const Result r = readAll("<a\xC3\xA9 x=\"\xC3\xA9\"/>");
    ASSERT_EQ(r.nodes.size(), 1u);
    EXPECT_EQ(r.nodes[0].name, "a");
    EXPECT_EQ(r.nodes[0].text, "a \xC3\xA9 x=\"\xC3\xA9\"/>");
    EXPECT_EQ(r.nodes[0].attributes, (std::vector<std::string>{"x=\xC3\xA9"}));
}

TEST(XmlReader, EmptyElementAllowsBlanksBeforeClosingBracket)
{
    const Result r = readAll("<r><a x=\"1\" /  ><b/ ></r>");
    ASSERT_EQ(r.nodes.size(), 4u);
    EXPECT_EQ(r.nodes[1].flags, None);
    EXPECT_EQ(r.nodes[2].flags, None);
    EXPECT_EQ(r.nodes[3], (Node{"r", EndTag, "r", {}}));
    EXPECT_EQ(r.error, 0);
}

TEST(XmlReader, MismatchedEndTagOfTextOnlyElementIsSkipped)
{
    const Result r = readAll("<a></b>");
    ASSERT_EQ(r.nodes.size(), 1u);
    EXPECT_EQ(r.nodes[0], (Node{"a", None, "a >", {}}));
    EXPECT_EQ(r.error, 0);

    // The skipped end tag must not close the parent as well: "r" is still open, takes "c" as a
    // child and matches its own end tag.
    const Result inner = readAll("<r><a>x</b><c/></r>");
    ASSERT_EQ(inner.nodes.size(), 4u);
    EXPECT_EQ(inner.nodes[1].name, "a");
    EXPECT_EQ(inner.nodes[2].name, "c");
    EXPECT_EQ(inner.nodes[3], (Node{"r", EndTag, "r", {}}));
    EXPECT_EQ(inner.error, 0);
}

TEST(XmlReader, MismatchedEndTagAfterChildIsError18)
{
    // With a child read, "a" is waiting for its end tag, so "c" is compared and refused. The "d"
    // behind it is not reported.
    XmlReader reader("<a><b/></c><d/>", 4096);
    ASSERT_TRUE(reader.next());
    EXPECT_EQ(reader.elementName(), "a");
    EXPECT_EQ(reader.flags(), HasContent);
    ASSERT_TRUE(reader.next());
    EXPECT_EQ(reader.elementName(), "b");
    EXPECT_EQ(reader.flags(), None);
    EXPECT_FALSE(reader.next());
    EXPECT_EQ(reader.errorCode(), 18);
    EXPECT_FALSE(reader.next());  // reading stays stopped
    EXPECT_EQ(reader.errorCode(), 18);
}

TEST(XmlReader, EndTagNamesCompareExactlyWithCase)
{
    EXPECT_EQ(readAll("<A><b/></a>").error, 18);
    EXPECT_EQ(readAll("<A><b/></A>").error, 0);
    EXPECT_EQ(readAll("<a><b/></ a >").error, 0);
    EXPECT_EQ(readAll("<b/></a>").error, 18);  // no open element
    EXPECT_EQ(readAll("</a>").error, 18);
}

TEST(XmlReader, EndTagOfTextOnlyElementIsNotCompared)
{
    // Even "< /x" and a truncated end tag are swallowed.
    EXPECT_EQ(readAll("<a>text< /zz>").nodes.size(), 1u);
    // An end tag right after the text settles that "a" is done, so nothing is open when the input
    // runs out and the code is 0. After a child the same cut gives 16, as in "<a><b/></a".
    const Result r = readAll("<a>text</zz");
    ASSERT_EQ(r.nodes.size(), 1u);
    EXPECT_EQ(r.error, 0);
}

TEST(XmlReader, AttributeEntities)
{
    XmlReader reader("<a v=\"a&amp;b&lt;\" w=\"&#65;x\" z=\"&gt;&quot;&amp;lt;&foo;&\"/>", 4096);
    ASSERT_TRUE(reader.next());
    EXPECT_EQ(reader.attributeName(0), "v");
    EXPECT_EQ(reader.attributeValue(0), "a&b<");
    EXPECT_EQ(reader.attributeName(1), "w");
    EXPECT_EQ(reader.attributeValue(1), "&#65;x");
    EXPECT_EQ(reader.attributeName(2), "z");
    // Replacement goes over the value once: "&amp;lt;" becomes "&lt;" and is not decoded again. An
    // unknown entity and a lone "&" stay as written.
    EXPECT_EQ(reader.attributeValue(2), ">\"&lt;&foo;&");
}

TEST(XmlReader, AttributeNamesAndMissingAttributes)
{
    XmlReader reader("<atom  type = \"c\"link=\"double\"\n drawname=\"\"/>", 4096);
    ASSERT_TRUE(reader.next());
    EXPECT_EQ(reader.attributeName(0), "type");
    EXPECT_EQ(reader.attributeValue(0), "c");
    EXPECT_EQ(reader.attributeName(1), "link");  // stops after the double quote before it
    EXPECT_EQ(reader.attributeValue(1), "double");
    EXPECT_EQ(reader.attributeName(2), "drawname");
    EXPECT_EQ(reader.attributeValue(2), "");
    EXPECT_EQ(reader.attributeName(3), "");
    EXPECT_EQ(reader.attributeValue(3), "");
    EXPECT_EQ(reader.attributeName(-1), "");
    EXPECT_EQ(reader.attributeValue(-1), "");
    // 1 << 30 doubles to 2^31, past a 32-bit int, so an index whose quote number doesn't fit is
    // covered too. A missing attribute and an empty value look the same: both give "".
    EXPECT_EQ(reader.attributeValue(1 << 30), "");
}

TEST(XmlReader, SingleQuotedAttributesAreNotSeen)
{
    XmlReader plain("<a x='1' y=\"2\"/>", 4096);
    ASSERT_TRUE(plain.next());
    EXPECT_EQ(attributeCount(plain.nodeText()), 1);
    EXPECT_EQ(plain.attributeName(0), "y");
    EXPECT_EQ(plain.attributeValue(0), "2");

    // A double quote inside a single-quoted value shifts the pairs after it.
    XmlReader shifted("<a x='1\"' y=\"2\" z=\"3\"/>", 4096);
    ASSERT_TRUE(shifted.next());
    // Five double quotes halve to two pairs. Quotes 1 and 2 enclose "' y=", quotes 3 and 4 enclose
    // " z=", so the values are the pieces between the real ones.
    EXPECT_EQ(attributeCount(shifted.nodeText()), 2);
    EXPECT_EQ(shifted.attributeName(0), "x");
    EXPECT_EQ(shifted.attributeValue(0), "' y=");
    EXPECT_EQ(shifted.attributeName(1), "y");  // the "=" before the quote, across the quote
    EXPECT_EQ(shifted.attributeValue(1), " z=");
}

TEST(XmlReader, AttributeCountStopsAtFirstBracket)
{
    // A quote in the text content is not counted, and ">" in a value ends the tag.
    const Result quoted = readAll("<a x=\"1\">say \"hi\"</a>");
    ASSERT_EQ(quoted.nodes.size(), 1u);
    EXPECT_EQ(quoted.nodes[0].attributes, (std::vector<std::string>{"x=1"}));

    // The tag ends inside the value and is not empty; the rest is its text.
    const Result r = readAll("<r><b v=\"1>2\"/></r>");
    ASSERT_EQ(r.nodes.size(), 2u);
    // The first ">" has one double quote before it, and 1 / 2 gives no attributes.
    EXPECT_EQ(r.nodes[1], (Node{"b", None, "b  v=\"1>2\"/>", {}}));
    EXPECT_EQ(r.error, 16);  // r stays open: its end tag closed b
}

TEST(XmlReader, CommentsAreSkipped)
{
    const Result r = readAll("<a><!-- <b/> -- -> --><c/><!----></a><!-- tail -->\n");
    ASSERT_EQ(r.nodes.size(), 3u);
    EXPECT_EQ(r.nodes[0], (Node{"a", HasContent, "a >", {}}));
    EXPECT_EQ(r.nodes[1].name, "c");
    EXPECT_EQ(r.nodes[2], (Node{"a", EndTag, "a", {}}));
    EXPECT_EQ(r.error, 0);
}

TEST(XmlReader, CommentAfterTextGivesChildFlag)
{
    // Only an end tag right after the text makes the element text-only.
    const Result r = readAll("<a>x<!-- c --></a>");
    ASSERT_EQ(r.nodes.size(), 2u);
    // HasContent therefore promises an EndTag node, not a child element: "a" has no child here.
    EXPECT_EQ(r.nodes[0], (Node{"a", HasContent, "a >x", {}}));
    EXPECT_EQ(r.nodes[1], (Node{"a", EndTag, "a", {}}));
}

TEST(XmlReader, DeclarationsSkipToNextBracket)
{
    const Result r = readAll("<a><!DOCTYPE foo><b/><!x></a>");
    ASSERT_EQ(r.nodes.size(), 3u);
    EXPECT_EQ(r.nodes[1].name, "b");
    EXPECT_EQ(r.error, 0);
}

TEST(XmlReader, SkipProlog)
{
    // Before the element stand a UTF-8 byte order mark, a declaration, a CRLF, a DOCTYPE and a
    // control byte; one call of skipProlog() has to pass them together.
    const std::string doc = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<!DOCTYPE m>\n\x01<m view=\"clouds\"/>";
    XmlReader reader(doc, 4096);
    EXPECT_TRUE(reader.skipProlog());
    ASSERT_TRUE(reader.next());
    EXPECT_EQ(reader.elementName(), "m");
    EXPECT_EQ(reader.attributeValue(0), "clouds");
    EXPECT_FALSE(reader.next());
    EXPECT_EQ(reader.errorCode(), 0);

    // Without it, the declaration reads as an element that never closes.
    const Result raw = readAll(doc, 4096, false);
    EXPECT_EQ(raw.nodes.at(0).name, "?xml");
    EXPECT_EQ(raw.error, 16);

    XmlReader junk("junk <a/>", 4096);
    // A false result doesn't use up the input: next() still finds the element behind the junk.
    EXPECT_FALSE(junk.skipProlog());
    ASSERT_TRUE(junk.next());
    EXPECT_EQ(junk.elementName(), "a");

    XmlReader empty("  <?xml?> ", 4096);
    EXPECT_FALSE(empty.skipProlog());
    EXPECT_FALSE(empty.next());
    EXPECT_EQ(empty.errorCode(), 0);
}

TEST(XmlReader, CData)
{
    const Result r = readAll("<a> <![CDATA[ x<y>&amp;]] ]]>tail<![CDATA[]]></a>");
    ASSERT_EQ(r.nodes.size(), 1u);
    // The section's content is taken literally: its leading blank, "<y>", the undecoded entity and
    // "]] ", which isn't the closing "]]>". The blank before the section is dropped as leading
    // text, while "tail" is joined on.
    EXPECT_EQ(r.nodes[0], (Node{"a", CData, "a > x<y>&amp;]] tail", {}}));

    const Result child = readAll("<a><![CDATA[z]]><b/></a>");
    ASSERT_EQ(child.nodes.size(), 3u);
    EXPECT_EQ(child.nodes[0].flags, CData | HasContent);
    EXPECT_EQ(child.nodes[0].text, "a >z");

    // Not right after a start tag, a CDATA section is a declaration.
    const Result late = readAll("<a><b/><![CDATA[<c/>]]></a>");
    ASSERT_EQ(late.nodes.size(), 4u);
    // The skip stops at the "<" of "<c/>", which then reads as a real element; the leftover "]]>"
    // is passed over before "</a>".
    EXPECT_EQ(late.nodes[2].name, "c");
}

TEST(XmlReader, Error16InputEndsTooEarly)
{
    // In each case an element is still open or a tag or section is cut short. "]]" without ">"
    // doesn't close a section.
    for (const char* doc : {"<a><b/>", "<a x=\"1\"", "<a", "<a><![CDATA[abc", "<a><![CDATA[abc]]",
                            "<a>text", "<a><b/></a", "<a><b/></", "<a><b>"}) {
        EXPECT_EQ(readAll(doc).error, 16) << doc;
    }
    const Result r = readAll("<a><b/>");
    EXPECT_EQ(r.nodes.size(), 2u);  // what was read before stays read
}

TEST(XmlReader, Error17InputEndsAfterBracket)
{
    const Result r = readAll("<a><b/><");
    EXPECT_EQ(r.nodes.size(), 2u);
    EXPECT_EQ(r.error, 17);
    EXPECT_EQ(readAll("<a><b/>< \n").error, 17);

    const Result text = readAll("<a>text<");
    ASSERT_EQ(text.nodes.size(), 1u);
    // No end tag follows the text, so "a" is reported as having content before the error shows up
    // on the next call.
    EXPECT_EQ(text.nodes[0].flags, HasContent);
    EXPECT_EQ(text.error, 17);

    // With nothing open the end is no error.
    EXPECT_EQ(readAll("<a/><").error, 0);
    EXPECT_EQ(readAll("<").error, 0);
}

TEST(XmlReader, Error19UnterminatedCommentOrDeclaration)
{
    EXPECT_EQ(readAll("<a><!-- never").error, 19);
    EXPECT_EQ(readAll("<a><!-- never --").error, 19);
    EXPECT_EQ(readAll("<a><!DOCTYPE").error, 19);
    // Unlike a lone "<", an unfinished comment is an error even with nothing open.
    EXPECT_EQ(readAll("<a/><!-- x").error, 19);
    EXPECT_EQ(readAll("<a/><!x>").error, 19);  // a declaration runs to the next "<"
}

TEST(XmlReader, ErrorClearsTheNode)
{
    XmlReader reader("<a x=\"1\"><b/><!-- x", 4096);
    ASSERT_TRUE(reader.next());
    ASSERT_TRUE(reader.next());
    EXPECT_FALSE(reader.next());
    EXPECT_EQ(reader.errorCode(), 19);
    EXPECT_EQ(reader.elementName(), "");
    EXPECT_EQ(reader.nodeText(), "");
    EXPECT_EQ(reader.flags(), 0);
    EXPECT_FALSE(reader.skipProlog());
}

TEST(XmlReader, TextEndsAtFirstNul)
{
    // The length is passed explicitly, or the string constructor would itself stop at the NUL. 4 +
    // 1 + 4 = 9 characters go in, and "b" is not reported.
    const Result r = readAll(std::string("<a/>\0<b/>", 9));
    ASSERT_EQ(r.nodes.size(), 1u);
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(readAll(std::string("<a x=\"\0\"/>", 10)).error, 16);
}

TEST(XmlReader, MoleculeDocument)
{
    const std::string doc =
        "<?xml version=\"1.0\"?>\n"
        "<molecule view=\"ballsandsticks\">\n"
        "  <atom type=\"c:6\">\n"
        "    <atom index=\"2\" type=\"n\"><atom type=\"h\" link=\"single\"/></atom>\n"
        "  </atom>\n"
        "  <!-- the end -->\n"
        "</molecule>\n";
    const Result r = readAll(doc);
    // Four elements and three end nodes: the innermost atom is empty and has no end node, so nodes
    // 4 and 5 close the two atoms around it.
    ASSERT_EQ(r.nodes.size(), 7u);
    EXPECT_EQ(r.nodes[0], (Node{"molecule", HasContent, "molecule  view=\"ballsandsticks\">",
                                {"view=ballsandsticks"}}));
    EXPECT_EQ(r.nodes[1].attributes, (std::vector<std::string>{"type=c:6"}));
    EXPECT_EQ(r.nodes[2].attributes, (std::vector<std::string>{"index=2", "type=n"}));
    EXPECT_EQ(r.nodes[2].flags, HasContent);
    EXPECT_EQ(r.nodes[3].attributes, (std::vector<std::string>{"type=h", "link=single"}));
    EXPECT_EQ(r.nodes[4], (Node{"atom", EndTag, "atom", {}}));
    EXPECT_EQ(r.nodes[5], (Node{"atom", EndTag, "atom", {}}));
    EXPECT_EQ(r.nodes[6], (Node{"molecule", EndTag, "molecule", {}}));
    EXPECT_EQ(r.error, 0);
}

namespace {

// A document whose tokens (long names, values, text, comments, CDATA) straddle any small window.
std::string longDocument()
{
    std::string doc = "<?xml version=\"1.0\"?><!DOCTYPE molecule>\n<molecule view=\"clouds\">";
    for (int i = 0; i < 40; ++i) {
        // i * 7 % 53 differs in each of the 40 rounds, so tokens start at shifting places against
        // the window. The pad is 1 to 53 blanks, 4 for i = 8.
        const std::string pad(static_cast<std::size_t>(1 + i * 7 % 53), ' ');
        doc += "<atom" + pad + "type=\"c" + std::string(static_cast<std::size_t>(i), 'x') +
               "\" link=\"a&amp;b&lt;" + std::to_string(i) + "\"" + pad + ">";
        doc += pad + "text " + std::to_string(i) + std::string(static_cast<std::size_t>(i * 3), 't');
        // Up to 195 "]" stand before the "<x>", so the search for "]]>" meets many false starts,
        // some of them across a window edge.
        if (i % 3 == 0)
            doc += "<![CDATA[" + std::string(static_cast<std::size_t>(i * 5), ']') + "<x>]]>";
        if (i % 2 == 0)
            doc += "<!--" + std::string(static_cast<std::size_t>(i), '-') + " c -- -->";
        doc += "<h" + std::string(static_cast<std::size_t>(i), 'n') + " a=\"1\"" + pad + "/>";
        doc += "</atom" + pad + ">";
        doc += "<o>" + pad + "only text</o" + pad + ">";
    }
    return doc + "</molecule>";
}

}  // namespace

TEST(XmlReader, WindowSizeDoesNotChangeTheNodes)
{
    const std::string doc = longDocument();
    const Result big = readAll(doc, 4096);
    ASSERT_EQ(big.error, 0);
    // Each round gives four nodes: the start of "atom", the "h" element, the end of "atom" and
    // "o". With the two of "molecule" that is 162.
    ASSERT_EQ(big.nodes.size(), 1u + 40 * 4 + 1);
    for (std::size_t window : {0u, 1u, 9u, 16u, 17u, 31u, 64u, 100u, 1000u, 4095u}) {
        EXPECT_EQ(readAll(doc, window), big) << "window " << window;
    }
    // Truncated anywhere, the answer still does not depend on the window.
    for (std::size_t cut = 0; cut < doc.size(); cut += 37) {
        // Cut 0 is the empty input. The compared Result includes the error code, so the kind of
        // failure may not depend on the window either.
        const std::string part = doc.substr(0, cut);
        const Result ref = readAll(part, 4096);
        EXPECT_EQ(readAll(part, 16), ref) << "cut " << cut;
        EXPECT_EQ(readAll(part, 64), ref) << "cut " << cut;
    }
}

TEST(XmlReader, LargeAndDeepInputs)
{
    std::string text = "<a>" + std::string(1 << 20, 'x') + "</a>";
    const Result big = readAll(text, 16);
    ASSERT_EQ(big.nodes.size(), 1u);
    // The text is "a >", 3 characters, plus 2^20 letters, far longer than the window of 16.
    EXPECT_EQ(big.nodes[0].text.size(), 3u + (1u << 20));

    std::string deep;
    const int depth = 100000;
    for (int i = 0; i < depth; ++i)
        deep += "<a>";
    // Without a child the innermost "a" would count as text-only and swallow its end tag. With "b"
    // there each "a" gives a start and an end, so the total is 2 * 100000 + 1.
    deep += "<b/>";
    for (int i = 0; i < depth; ++i)
        deep += "</a>";
    XmlReader reader(deep, 4096);
    int nodes = 0;
    while (reader.next())
        ++nodes;
    EXPECT_EQ(nodes, 2 * depth + 1);
    EXPECT_EQ(reader.errorCode(), 0);
}

TEST(XmlReader, RandomInputsTerminateWithKnownErrors)
{
    // For a fixed seed mt19937 gives the same sequence on any platform, and plain % avoids the
    // standard distributions, whose results vary by library, so a failing round can be repeated.
    std::mt19937 rng(20240611);
    const std::vector<std::string> seeds = {
        longDocument(),
        "<a><b/></a>",
        "<a x=\"1\">abc</a>",
        "<a><![CDATA[x]]><!-- c --><!DOCTYPE d><b y='2' z=\"&amp;&lt;\"/></a>",
    };
    const std::string alphabet = "<>/!-?[]CDATA\"'=& \n\tabxyz01";
    for (int round = 0; round < 2000; ++round) {
        std::string input;
        if (round % 2 == 0) {
            // Random bytes, mostly from the characters that matter to the reader.
            const std::size_t len = rng() % 200;
            for (std::size_t k = 0; k < len; ++k) {
                // About one byte in four comes from the full range, NUL and bytes above 127
                // included.
                input += rng() % 4 == 0 ? static_cast<char>(rng() % 256)
                                        : alphabet[rng() % alphabet.size()];
            }
        } else {
            // A document with a few bytes changed, inserted, deleted, or the tail cut off.
            input = seeds[rng() % seeds.size()];
            const int edits = 1 + static_cast<int>(rng() % 8);
            // Erasing or cutting can leave nothing, and rng() % input.size() would then divide by
            // zero, hence the check before each edit.
            for (int e = 0; e < edits && !input.empty(); ++e) {
                const std::size_t at = rng() % input.size();
                switch (rng() % 4) {
                case 0: input[at] = static_cast<char>(rng() % 256); break;
                case 1: input.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
                case 2: input.erase(at, 1 + rng() % 10); break;
                default: input.resize(at); break;
                }
            }
        }
        const Result r = readAll(input, 4096);
        EXPECT_TRUE(r.error == 0 || (r.error >= 16 && r.error <= 19)) << r.error;
        const std::size_t window = XmlReader::MinWindow + rng() % 64;
        EXPECT_EQ(readAll(input, window), r) << "window " << window;
        // HasFailure() also sees the expectation inside readAll. The test stops at the first bad
        // input and prints it with control bytes escaped.
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "input: " << ::testing::PrintToString(input);
            return;
        }
    }
}
