// The text reader the renderer takes its shader sources from.
#include "world_fixture.h"

#include "assets/scene.h"

using TextFileTest = TempFolderTest;

// The size reported is that of the buffer: 128 bytes for each piece of up to 127 characters. The
// long line with its break has 301 characters, read as 127, 127 and 47, and the last line makes
// the fourth piece.
TEST_F(TextFileTest, ReadsWholeTextsWithinTheirBuffers)
{
    const std::string longLine(300, 'x');
    struct Case {
        const char* what;
        std::string text;
        size_t bufferSize;
    } cases[] = {
        {"three lines", "one\ntwo\nthree\n", 384},
        {"no final line break", "a\nb", 256},
        {"empty file", "", 1},
        {"line longer than 127", longLine + "\nend\n", 4 * 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText("shader.glsl", c.text);
        size_t size = 0;
        std::unique_ptr<char[]> text = ReadTextFile("shader.glsl", &size);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(size, c.bufferSize);
        EXPECT_EQ(std::string(text.get()), c.text);
    }
    // A missing file gives null, unlike an empty one, which gives a one-byte buffer.
    EXPECT_EQ(ReadTextFile("missing.glsl"), nullptr);
}
