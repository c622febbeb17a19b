/*
 * Checks which log categories an Observer has switched on, and that pipeline errors reach a
 * callback registered with SetZelLogFun. The callback appends each line to a shared vector under a
 * mutex. The fixture empties that vector before a test and unregisters the callback after it, so a
 * test that expects lines has to register collect itself.
 */
#include <zel/log.h>
#include <zel/pipeline.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>

namespace {

using namespace zel;

std::mutex linesMutex; // guards lines
std::vector<std::wstring> lines;

void collect(const wchar_t* line)
{
    std::lock_guard<std::mutex> lock(linesMutex);
    // Stores the text as a std::wstring, so the line stays valid after the caller's buffer is
    // gone.
    lines.emplace_back(line);
}

class KitLog : public ::testing::Test {
protected:
    void SetUp() override { lines.clear(); }
    void TearDown() override { SetZelLogFun(nullptr); }
};

TEST_F(KitLog, ObserverFlags)
{
    Observer observer;
    EXPECT_EQ(observer.logFlags(), 0xFF);
    observer.setLogFlag(Observer::LogSensorRead, false);
    // LogSensorRead has the value 4: 0xFF without it is 0xFB.
    EXPECT_EQ(observer.logFlags(), 0xFB);
    Observer copy(observer);
    EXPECT_EQ(copy.logFlags(), 0xFB);
    observer.setLogFlag(Observer::LogSensorRead, true);
    EXPECT_EQ(observer.logFlags(), 0xFF);
    observer.setLogFlags(0);
    EXPECT_EQ(observer.logFlags(), 0);
    copy = observer;
    EXPECT_EQ(copy.logFlags(), 0);
    copy.setLogFlag(Observer::LogControlCommand, true);
    copy.setLogFlag(Observer::LogSensorWrite, true);
    // From 0, the two flags give 1 + 2 = 3.
    EXPECT_EQ(copy.logFlags(), 3);
}

TEST_F(KitLog, PipelineErrorsReachTheLogFunctionOnlyWhileSet)
{
    CameraPipelineParameters parameters;
    CameraPipelineDefaultParameters(parameters);
    parameters.bayerDepth = 2;
    unsigned char raw[64] = {}, rgb[3 * 64] = {};
    EXPECT_EQ(CameraPipelineProcess(parameters, raw, rgb, 8, 8, nullptr), ReturnFailure);
    EXPECT_TRUE(lines.empty());

    SetZelLogFun(collect);
    EXPECT_EQ(CameraPipelineProcess(parameters, raw, rgb, 8, 8, nullptr), ReturnFailure);
    // Depth 0 gets past the depth check, so the next failure comes from the white balance mode.
    parameters.bayerDepth = 0;
    parameters.autoWhiteBalance = true;
    parameters.awbMode = 3;
    EXPECT_EQ(CameraPipelineProcess(parameters, raw, rgb, 8, 8, nullptr), ReturnFailure);
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"CameraPipelineProcess:  Error bayer data depth.",
                                                L"zel::CameraPipelineProcess:  Error Auto white balance mode."}));

    SetZelLogFun(nullptr);
    EXPECT_EQ(CameraPipelineProcess(parameters, raw, rgb, 8, 8, nullptr), ReturnFailure);
    EXPECT_EQ(lines.size(), 2u);
}

// Lines formatted on several threads at once arrive whole.
TEST_F(KitLog, LinesFromConcurrentThreadsStayWhole)
{
    SetZelLogFun(collect);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            CameraPipelineParameters parameters;
            parameters.bayerDepth = 5;
            unsigned char raw[64] = {}, rgb[3 * 64] = {};
            for (int i = 0; i < 200; ++i)
                CameraPipelineProcess(parameters, raw, rgb, 8, 8, nullptr);
        });
    for (auto& thread : threads)
        thread.join();
    // 4 threads x 200 calls, one line each. The joins come first, so lines can be read here
    // without the mutex.
    ASSERT_EQ(lines.size(), 800u);
    for (const auto& line : lines)
        ASSERT_EQ(line, L"CameraPipelineProcess:  Error bayer data depth.");
}

} // namespace
