#include "StandInType.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <QTest>

#include <yrgige/PagesInterface.h>

#include "PageDriver.h"

namespace pagetest {

namespace {

namespace pg = yrgige::pages;

// The stand-in of the page shown last; a page keeps the operations for its life.
StandInType current{};
int lastMirrorMode = -1;

const pg::LibraryAccess& standInAccess()
{
    static const pg::LibraryAccess access = [] {
        pg::LibraryAccess made = pg::withExportedOperations();
        made.YR_SetImageMirror = [](int mode, int index) {
            lastMirrorMode = mode;
            return ::YR_SetImageMirror(mode, index);
        };
        made.cameraType = [](int) { return current.type; };
        made.chipVersion = [](int) { return current.chipVersion; };
        made.sensorSlot = [](int, int) { return 0; };
        made.rowMicroseconds = [](int, int) { return current.rowMicroseconds; };
        made.trigger3 = [](int) { return 0; };
        made.language = [](int) { return 0; };
        made.setLanguage = [](int, int) {};
        made.readRegister = [](int, int, uint32_t, uint32_t*) { return pg::RegisterAccess::Failed; };
        made.writeRegister = [](int, int, uint32_t, uint32_t) { return pg::RegisterAccess::Failed; };
        return made;
    }();
    return access;
}

}  // namespace

QDialog* showControlPageAs(const StandInType& standIn, int index)
{
    // The library loads the component with its first page; its close of the device then
    // deletes the stand-in's page too.
    if (YR_ShowRWPage(index) != YR_SUCCESS) {
        ADD_FAILURE() << "the library did not load its pages";
        return nullptr;
    }
    // RTLD_NOLOAD gives a handle only if the component is already loaded, and it adds a reference
    // that the dlclose below gives back.
    void* component = dlopen(YRGIGE_PAGES_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (component == nullptr) {
        ADD_FAILURE() << "the pages component is not the one the library loaded";
        return nullptr;
    }
    const auto show = reinterpret_cast<pg::ShowFunction>(dlsym(component, pg::kShowSymbol));
    current = standIn;
    lastMirrorMode = -1;
    // A missing symbol becomes a failed status instead of a call through null.
    const YR_STATUS shown = show == nullptr ? YR_ERR_FAILED : show(pg::Page::ControlSnapshot, index, &standInAccess());
    dlclose(component);
    QDialog* page = controlPage(index);
    if (shown != YR_SUCCESS || page == nullptr || !QTest::qWaitForWindowExposed(page)) {
        ADD_FAILURE() << "the page of type " << standIn.type << " did not show";
        return nullptr;
    }
    return page;
}

int mirrorModeGiven()
{
    return lastMirrorMode;
}

}  // namespace pagetest
