#pragma once

// Simulated cameras on the library's in-memory network, opened and capture-initialised, with
// the pages of their device indexes at hand.

#include <string>
#include <vector>

#include <QDialog>

#include "GigeTestBench.h"
#include "PageDriver.h"
#include "RegisterWrites.h"
#include "StandInType.h"

namespace pagetest {

using Settings = outside::gige::SimulatedCamera::Settings;
using SensorWrites = std::vector<gigetest::SensorWrite>;
using RegisterWrites = std::vector<std::pair<uint16_t, uint32_t>>;
using gigetest::a16;
using gigetest::r16;
using gigetest::r8;

class PageFixture {
public:
    // One camera of the model on device 0.
    explicit PageFixture(const std::string& model);
    explicit PageFixture(const std::vector<Settings>& cameras);
    ~PageFixture();

    // False when a camera could not be opened and initialised.
    bool ready() const { return opened; }
    void startCapture(int index = 0);

    // Shows the page and waits until it is on screen; null when it is not.
    QDialog* showControlPage(int index = 0);
    QDialog* showRegisterPage(int index = 0);

    // The opened camera's page shown, with the camera's logs emptied; null, with a failure
    // saying why, when the camera was not opened or the page did not show.
    QDialog* controlPageReady(int index = 0);
    QDialog* registerPageReady(int index = 0);
    // The same for the page of a stand-in type over the camera (type 0: the camera's own).
    QDialog* controlPageReady(const StandInType& standIn, int index = 0);

    // The camera has taken every request sent so far.
    void settle(int index = 0) { bench.sync(index); }
    // ... and its logs are emptied.
    void settleAndClearLog(int index = 0);
    SensorWrites sensorWrites(int index = 0);
    RegisterWrites registerWrites(int index = 0);
    std::vector<Command> commandsSent(int index = 0);
    // Neither a sensor nor a camera register was written since the log was last emptied.
    ::testing::AssertionResult nothingWritten(int index = 0);

    outside::gige::SimulatedCamera& camera(int index = 0) { return bench.camera(index); }

    gigetest::Bench bench;

private:
    QDialog* pageReady(QDialog* (PageFixture::*show)(int), int index);

    bool opened = true;
    int cameraCount;
};

// A still camera of the model at a quick frame rate.
Settings cameraOf(const std::string& model);

}  // namespace pagetest
