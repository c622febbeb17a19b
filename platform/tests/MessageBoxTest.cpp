/*
 * Checks message boxes that are answered without a user: the default logs and answers OK, an
 * installed handler chooses the answer, and a capture records the calls for as long as it lives.
 * Handlers and the log sink are shared between threads, so each test puts back what it replaced.
 */
#include <platform/MessageBox.h>

#include <gtest/gtest.h>

#include <thread>

#include <platform/Log.h>

TEST(MessageBox, DefaultLogsTitleAndTextAndAnswersOkAtOnceFromAnyThread)
{
    std::vector<std::string> lines;
    std::mutex linesMutex;
    // The sink may be called on the worker thread and refers to locals of this test, so it is
    // taken out before they go.
    platform::LogSink previous = platform::setLogSink([&](const std::string& line) {
        std::lock_guard<std::mutex> lock(linesMutex);
        lines.push_back(line);
    });
    int answer = 0;
    std::thread worker([&] { answer = platform::messageBox("Init Camera failed!", "Error", platform::kMessageBoxIconError); });
    worker.join();
    platform::setLogSink(std::move(previous));

    EXPECT_EQ(answer, platform::kIdOk);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Error"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("Init Camera failed!"), std::string::npos) << lines[0];
}

TEST(MessageBox, CaptureRecordsNarrowAndWideTextsAndRestoresTheHandler)
{
    int outerCalls = 0;
    EXPECT_FALSE(platform::hasMessageBoxHandler());
    platform::MessageBoxHandler original = platform::setMessageBoxHandler([&](const std::string&, const std::string&, unsigned) {
        ++outerCalls;
        // Differs from the OK answer, so the result shows which handler replied.
        return 2;
    });
    {
        platform::MessageBoxCapture capture;
        EXPECT_TRUE(platform::hasMessageBoxHandler());
        std::thread worker([] { platform::messageBox("can't write!", ""); });
        worker.join();
        // Wide text is recorded as UTF-8: U+6B64 becomes the bytes E6 AD A4.
        EXPECT_EQ(platform::messageBox(L"This program requires Windows NT!", L"\u6b64", 0x10), platform::kIdOk);

        const std::vector<platform::CapturedMessageBox> messages = capture.messages();
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0].text, "can't write!");
        EXPECT_EQ(messages[1].text, "This program requires Windows NT!");
        EXPECT_EQ(messages[1].title, "\xE6\xAD\xA4");
        EXPECT_EQ(messages[1].flags, 0x10u);
        EXPECT_EQ(capture.texts(), (std::vector<std::string>{"can't write!", "This program requires Windows NT!"}));
    }
    // The capture has ended, so the outer handler answers again. One call in total also proves
    // that the capture passed neither of its two on.
    EXPECT_EQ(platform::messageBox("after", "t"), 2);
    EXPECT_EQ(outerCalls, 1);
    platform::setMessageBoxHandler(std::move(original));
    EXPECT_FALSE(platform::hasMessageBoxHandler());
}
