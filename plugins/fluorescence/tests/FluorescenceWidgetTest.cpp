/*
 * Tests the fluorescence window as a whole, through the command that opens it and through the
 * named actions its user triggers. Dialogs are answered by a script: an answer is set before the
 * action that asks, and the log of asked dialogs is checked afterwards. Results are read from the
 * channel and result lists, the current image and the view, which have to stay in step when
 * channels are added, fused or removed. Tests of the command first delete the fixture's window, so
 * that the command has to create its own.
 */
#include <Base/PersistentDir.h>
#include <Controls/GraphicsImageItem.h>
#include <Gui/Command.h>

#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <opencv2/imgcodecs.hpp>

#include "AnalysisWidget.h"
#include "CmdFluorescence.h"
#include "FluorescenceImageView.h"
#include "ImageAdjustment.h"
#include "WindowFixture.h"
#include "WindowSystemInput.h"

using Fluorescence::FluorescenceImage;
using Fluorescence::PixelValues;
using FluorescenceTest::WindowTest;

// Declared by hand, so it has to match the plugin's definition: with C linkage the linker does not
// notice a different parameter list.
extern "C" int YrEntryPoint(int reason);

namespace {

// These are the names as shown, in row order, while pathList() gives the full path of a file.
QStringList itemTexts(const QListWidget* list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts.append(list->item(row)->text());
    return texts;
}

cv::Mat filled(int rows, int cols, int value, int type = CV_8UC1)
{
    return cv::Mat(rows, cols, type, cv::Scalar::all(value));
}

}  // namespace

// The command creates its window once, with the host window as parent.
class FluorescenceCommand : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // GetMainWindow() has to be null before the command runs. The member is cleared too, as it
        // would otherwise point to a deleted window.
        delete window;
        window = nullptr;
        // Commands registered from here on belong to this fixture, which lets TearDown() remove
        // them by owner.
        manager->setRegisteringOwner(this);
    }
    void TearDown() override
    {
        // The manager is shared by all tests of the process. A command left in it would be found
        // by a later test that expects none before registration.
        manager->setRegisteringOwner(nullptr);
        manager->removeCommands(this);
        WindowTest::TearDown();
    }

    // The file list travels as the command's "ImageList" argument; the result is the manager's own
    // report of success.
    bool run(const QStringList& files)
    {
        return manager->run(QStringLiteral("Fluorescence"), {{QStringLiteral("ImageList"), files}});
    }

    Gui::CommandManager* manager = Gui::CommandManager::instance();
};

TEST_F(FluorescenceCommand, EntryPointRegistersTheCommandOnlyForReasonOne)
{
    // The entry point returns 0 whether it registers or not, so the lookup in the manager is what
    // tells the cases apart.
    EXPECT_EQ(YrEntryPoint(0), 0);
    EXPECT_EQ(YrEntryPoint(2), 0);
    EXPECT_EQ(manager->command(QStringLiteral("Fluorescence")), nullptr);
    EXPECT_EQ(YrEntryPoint(1), 0);
    Gui::CmdBase* command = manager->command(QStringLiteral("Fluorescence"));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(YrEntryPoint(1), 0) << "a second registration";
    // The second call must not list the same command twice.
    EXPECT_EQ(manager->commands().count(command), 1);

    // The type test holds for the class itself and for its base, and a null type matches nothing.
    EXPECT_TRUE(command->isDerivedFrom(&Fluorescence::CmdFluorescence::classType));
    EXPECT_TRUE(command->isDerivedFrom(Gui::CmdBase::getClassType()));
    EXPECT_FALSE(command->isDerivedFrom(nullptr));
    EXPECT_EQ(command->menuText(), QStringLiteral("Fluorescence"));
    EXPECT_EQ(command->toolTip(), QStringLiteral("Fluorescence Acquisition and Fusion"));
    EXPECT_EQ(command->iconName(), QStringLiteral(":/res/img/Fluorescence.png"));
    EXPECT_EQ(command->moduleName(), QStringLiteral("FLUORESCENCE"));
    EXPECT_EQ(command->commandFlags(), 0);
    EXPECT_FALSE(command->hasAttribute(Gui::kCommandAttributeToggle));
    // The list starts with an entry, so a command that merely left it untouched would fail.
    QStringList workbenches{QStringLiteral("stale")};
    command->workbenches(workbenches);
    EXPECT_TRUE(workbenches.isEmpty());
}

TEST_F(FluorescenceCommand, OpensTheListedFilesOnceAndAfterACloseOnlyTheNewOnes)
{
    YrEntryPoint(1);
    const QString red = channelFile(QStringLiteral("red.tif"), filled(8, 8, 200));
    const QString green = channelFile(QStringLiteral("green.tif"), filled(8, 8, 100));
    const QString blue = channelFile(QStringLiteral("blue.tif"), filled(8, 8, 50));
    // Registration alone creates no window; the first run does.
    EXPECT_EQ(GetMainWindow(), nullptr);

    ASSERT_TRUE(run({red, green}));
    Fluorescence::FluorescenceWidget* opened = GetMainWindow();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->parentWidget(), host.get());
    EXPECT_TRUE(opened->isVisible());
    // The list is in name order, though red was passed first.
    EXPECT_EQ(itemTexts(opened->imageList()), (QStringList{"green.tif", "red.tif"}));

    ASSERT_TRUE(run({blue}));
    EXPECT_EQ(GetMainWindow(), opened);
    EXPECT_EQ(itemTexts(opened->imageList()), (QStringList{"green.tif", "red.tif"}))
        << "a command while the window shows changed its images";

    // Closing hides the window without destroying it: its lists are still read below, and the next
    // run shows the same object again, this time with its old channels replaced.
    opened->close();
    EXPECT_EQ(itemTexts(opened->imageList()), (QStringList{"green.tif", "red.tif"})) << "closing lost the lists";
    ASSERT_TRUE(run({blue}));
    EXPECT_EQ(GetMainWindow(), opened);
    EXPECT_EQ(itemTexts(opened->imageList()), QStringList{"blue.tif"});
}

TEST_F(WindowTest, PhotosAreNumberedWithFreedNumbersTakenFirst)
{
    showLiveImage(QImage(QSize(6, 4), QImage::Format_RGB888));
    // The file has a photo's name without being one. It is listed by its full path, while photos
    // are listed by their bare name.
    const QString saved = channelFile(QStringLiteral("SnapImage3.png"), filled(4, 6, 9));
    for (int i = 0; i < 2; ++i)
        action("actionPhotoImages")->trigger();
    addChannels({saved});
    EXPECT_EQ(window->pathList(), (QStringList{"SnapImage0", "SnapImage1", saved}));

    // A file named like a photo frees no photo number when it goes.
    clickRow(window->imageList(), 2);
    action("actionRemoveImages")->trigger();
    // Row 0 is SnapImage0, so removing it frees number 0 while SnapImage1 keeps its own.
    clickRow(window->imageList(), 0);
    action("actionRemoveImages")->trigger();
    EXPECT_EQ(window->pathList(), QStringList{"SnapImage1"});
    // The first new photo takes the freed 0. The next finds 0 and 1 in use and takes 2, not 3,
    // although three photos had been made before.
    action("actionPhotoImages")->trigger();
    action("actionPhotoImages")->trigger();
    EXPECT_EQ(window->pathList(), (QStringList{"SnapImage0", "SnapImage1", "SnapImage2"}));
}

TEST_F(WindowTest, PhotoNeedsTheLiveCameraDocument)
{
    action("actionPhotoImages")->trigger();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages()[0].text, QStringLiteral("Can not find any graphics in current workbench"));

    // Now there is a document, but not the live camera's. Nothing is added, and no second message
    // appears either.
    host->openImage(QImage(QSize(4, 4), QImage::Format_RGB888), QStringLiteral("still"), true);
    action("actionPhotoImages")->trigger();
    EXPECT_EQ(window->imageList()->count(), 0) << "a photo of an image document";
    EXPECT_EQ(messages().size(), 1);
}

TEST_F(WindowTest, APhotoIsACopyOfTheLiveImage)
{
    QImage frame(5, 3, QImage::Format_RGB888);
    frame.fill(qRgb(200, 100, 50));
    showLiveImage(frame);
    action("actionPhotoImages")->trigger();
    ASSERT_NE(window->currentImage(), nullptr);
    EXPECT_EQ(window->currentImage()->name(), QStringLiteral("SnapImage0"));
    // qRgb() takes red first and pixel() gives blue first, so (200, 100, 50) is read as {50, 100,
    // 200}.
    EXPECT_EQ(window->currentImage()->pixel(4, 2), (PixelValues{50, 100, 200}));
}

TEST_F(WindowTest, AddingAListedFileAsksBeforeReloadingIt)
{
    const QString file = channelFile(QStringLiteral("dapi.tif"), filled(6, 6, 120));
    const QString missing = files.filePath(QStringLiteral("missing.tif"));
    addChannels({file, missing});
    // A file that cannot be loaded gets no row, and the folder of the chosen files is remembered
    // in slot 0.
    EXPECT_EQ(window->pathList(), QStringList{file});
    EXPECT_EQ(YrBaseGetPersistentDir(0), files.path());
    // The colour serves as a mark: it survives as long as the image is kept, and is gone once the
    // file has been loaded again.
    window->currentImage()->setColor(QColor(Qt::blue));

    // The answer must be set first, because the question is asked and answered while addChannels()
    // runs.
    dialogs.answerMessage(QMessageBox::No);
    addChannels({file});
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages()[0].text,
              QStringLiteral("There is a same image \"%1\" in the Image list, whether to reload it?").arg(file));
    EXPECT_TRUE(window->currentImage()->color().isValid()) << "No reloaded the image";

    dialogs.answerMessage(QMessageBox::Yes);
    addChannels({file});
    // A reload replaces the image in its row and adds no second one.
    EXPECT_EQ(window->imageList()->count(), 1);
    EXPECT_FALSE(window->currentImage()->color().isValid()) << "Yes kept the old image";
}

TEST_F(WindowTest, FusingMakesOneResultItem)
{
    addChannels({channelFile(QStringLiteral("a.tif"), filled(5, 7, 30))});
    action("actionStart")->trigger();
    ASSERT_EQ(itemTexts(window->resultList()), QStringList{"Result"});
    // Fusing also selects its result, so the current image read next is the fused one and not the
    // channel.
    EXPECT_EQ(window->view()->title(), QStringLiteral("Result"));
    EXPECT_EQ(window->currentImage()->pixel(6, 4)[0], 30);

    addChannels({channelFile(QStringLiteral("b.tif"), filled(5, 7, 90))});
    action("actionStart")->trigger();
    EXPECT_EQ(window->resultList()->count(), 1);
    // The maximum of 30 and 90 is 90, so the existing result row was computed again with the new
    // channel.
    EXPECT_EQ(window->currentImage()->pixel(6, 4)[0], 90);
}

TEST_F(WindowTest, ChannelsOfDifferentSizeAreNotFused)
{
    // The two differ by one row, which is enough to refuse the fusion.
    addChannels({channelFile(QStringLiteral("a.tif"), filled(5, 7, 30)),
                 channelFile(QStringLiteral("b.tif"), filled(6, 7, 30))});
    action("actionStart")->trigger();
    EXPECT_EQ(window->resultList()->count(), 0);

    const QImage shown = window->view()->imageItem()->image();
    action("actionMultiLayerView")->trigger();
    // The mode changes even though no fused picture can be made; the view then keeps what it
    // showed.
    EXPECT_TRUE(window->isMultiLayer());
    EXPECT_EQ(window->view()->imageItem()->image(), shown) << "the view changed for channels it cannot fuse";
}

TEST_F(WindowTest, MultiLayerViewShowsTheChannelsFused)
{
    addChannels({channelFile(QStringLiteral("a.tif"), filled(4, 4, 30)),
                 channelFile(QStringLiteral("b.tif"), filled(4, 4, 90))});
    // Adding leaves the last channel current. Choosing the darker one first makes the two modes
    // differ: 90 is the fused maximum, and 30 is the selected channel alone.
    clickRow(window->imageList(), 0);
    action("actionMultiLayerView")->trigger();
    EXPECT_EQ(qGray(window->view()->imageItem()->image().pixel(1, 1)), 90);
    action("actionSingleLayerView")->trigger();
    EXPECT_EQ(qGray(window->view()->imageItem()->image().pixel(1, 1)), 30);
}

TEST_F(WindowTest, RemovingSelectsTheRowBeforeAndTheLastOneResetsTheWindow)
{
    QStringList channels;
    // Each file is filled with its own number, so a pixel value tells which channel is current.
    for (int i = 1; i <= 4; ++i)
        channels.append(channelFile(QStringLiteral("%1.tif").arg(i), filled(4, 4, i)));
    addChannels(channels);
    // After adding four files just the last one is selected, so this takes 4.tif and leaves the
    // others.
    action("actionRemoveImages")->trigger();
    EXPECT_EQ(itemTexts(window->imageList()), (QStringList{"1.tif", "2.tif", "3.tif"}))
        << "removing after adding took more than the image shown";

    // Makes a result now, so that the removal of the last channel has one to clear.
    action("actionStart")->trigger();
    clickRow(window->imageList(), 0);
    action("actionRemoveImages")->trigger();
    EXPECT_EQ(itemTexts(window->imageList()), (QStringList{"2.tif", "3.tif"}));
    // Row 0 has no row before it, so the selection stays at 0, where 2.tif has moved up.
    EXPECT_EQ(window->imageList()->currentRow(), 0);
    EXPECT_EQ(window->currentImage()->pixel(0, 0)[0], 2);

    clickRow(window->imageList(), 1);
    action("actionRemoveImages")->trigger();
    // Here there is a row before the removed one, and it becomes current.
    EXPECT_EQ(window->imageList()->currentRow(), 0);
    EXPECT_EQ(window->view()->title(), QStringLiteral("2.tif"));

    clickRow(window->imageList(), 0);
    action("actionRemoveImages")->trigger();
    // An empty channel list resets everything that depended on it: the result, the current image,
    // the view's title and its picture.
    EXPECT_EQ(window->imageList()->count(), 0);
    EXPECT_EQ(window->resultList()->count(), 0) << "the result outlived the last channel";
    EXPECT_EQ(window->currentImage(), nullptr);
    EXPECT_EQ(window->view()->title(), QStringLiteral("View Area"));
    EXPECT_TRUE(window->view()->imageItem()->image().isNull());
}

// The window opens inside the screen (the offscreen screen is smaller than the window's
// own size) and stays inside it when the side panels widen it, once; closing them gives
// its width back.
TEST_F(WindowTest, SidePanelsWidenTheWindowOnceWithinTheScreen)
{
    const QRect available = window->screen()->availableGeometry();
    // Reads the geometry anew at each call, so the same check serves after every change of size.
    const auto inside = [&] { return available.contains(window->geometry()); };
    EXPECT_TRUE(inside()) << "the window opened beyond the screen";
    const int width = window->width();
    action("actionAddColor")->trigger();
    const int widened = window->width();
    // Equal width is allowed because a window that already fills the screen has no room to grow;
    // 250 is the most a panel may add.
    EXPECT_GE(widened, width);
    EXPECT_LE(widened, width + 250);
    EXPECT_TRUE(inside()) << "the Process panel widened the window past the screen";
    EXPECT_TRUE(window->sideTabs()->isVisible());
    action("actionRectObject")->trigger();
    EXPECT_EQ(window->width(), widened) << "the second panel widened the window again";
    // The second panel becomes a tab beside the first and shares its space.
    EXPECT_EQ(window->sideTabs()->count(), 2);
    EXPECT_EQ(window->sideTabs()->tabText(1), QStringLiteral("Analysis"));
    // Triggering an action again closes its panel. The width stays while the other panel is open
    // and is given back when the last one closes.
    action("actionAddColor")->trigger();
    EXPECT_EQ(window->width(), widened);
    action("actionRectObject")->trigger();
    EXPECT_EQ(window->width(), width);
    EXPECT_FALSE(window->sideTabs()->isVisible());
    EXPECT_TRUE(inside());
}

TEST_F(WindowTest, SaveWritesTheCurrentImageAndReportsAFailure)
{
    addChannels({channelFile(QStringLiteral("a.tif"), filled(4, 5, 77))});
    const QString saved = files.filePath(QStringLiteral("saved.png"));
    dialogs.answerSaveFile(saved);
    action("actionTargetImageSave")->trigger();
    EXPECT_EQ(dialogs.asked().last().title, QStringLiteral("Save File"));
    // Row 3, column 4 is the last element of the 4 x 5 image.
    EXPECT_EQ(cv::imread(saved.toStdString(), cv::IMREAD_UNCHANGED).at<uchar>(3, 4), 77);

    // The folder does not exist, so writing fails. The last dialog then has to be a message naming
    // the path, and not the file dialog itself.
    dialogs.answerSaveFile(files.filePath(QStringLiteral("no/such/folder/saved.png")));
    action("actionTargetImageSave")->trigger();
    ASSERT_EQ(dialogs.asked().last().kind, Gui::DialogScript::Kind::Message) << "a failed save went unreported";
    EXPECT_TRUE(dialogs.asked().last().text.contains(QStringLiteral("no/such/folder")));
}

TEST_F(WindowTest, AddAllImagesTakesTheImagesOfTheRememberedFolder)
{
    // The upper-case extension must count as an image too. The PNG is created second but expected
    // first, as the list goes by name.
    const QString tif = channelFile(QStringLiteral("b.TIF"), filled(4, 4, 1));
    const QString png = channelFile(QStringLiteral("a.png"), filled(4, 4, 2));
    QFile notes(files.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    // The action asks for no folder but reads slot 0 of the remembered ones.
    YrBaseSetPersistentDir(0, files.path());
    action("actionAddAllImages")->trigger();
    EXPECT_EQ(window->pathList(), (QStringList{png, tif}));

    // The list is no longer empty, so the action asks first. Yes clears it before the folder is
    // read again, which gives two entries and not four.
    dialogs.answerMessage(QMessageBox::Yes);
    action("actionAddAllImages")->trigger();
    EXPECT_EQ(messages().last().text, QStringLiteral("Do you want to remove all the images from current list"));
    EXPECT_EQ(window->pathList(), (QStringList{png, tif}));

    YrBaseSetPersistentDir(0, files.filePath(QStringLiteral("gone")));
    action("actionAddAllImages")->trigger();
    EXPECT_EQ(messages().last().text, QStringLiteral("Can not find the current working directory"));
}

TEST_F(WindowTest, ReturnToSourceAsksAndDropsTheAdjustments)
{
    addChannels({channelFile(QStringLiteral("a.tif"), filled(4, 4, 50))});
    // The tint is the change that No has to keep and Yes has to discard.
    window->currentImage()->setColor(QColor(Qt::red));
    dialogs.answerMessage(QMessageBox::No);
    action("actionReturn")->trigger();
    EXPECT_TRUE(window->currentImage()->color().isValid());
    dialogs.answerMessage(QMessageBox::Yes);
    action("actionReturn")->trigger();
    EXPECT_EQ(messages().last().text, QStringLiteral("Do you want to discard changes?"));
    EXPECT_FALSE(window->currentImage()->color().isValid());
    // A tinted display has three channels, so the 8-bit grey format shows that the view was
    // refreshed along with the image.
    EXPECT_EQ(window->view()->imageItem()->image().format(), QImage::Format_Grayscale8);
}

// A right click on a row opens the list's menu; its Remove entry, clicked, removes that row.
TEST_F(WindowTest, ImageListContextMenuOffersTheListActions)
{
    QStringList channels;
    for (int i = 1; i <= 3; ++i)
        channels.append(channelFile(QStringLiteral("%1.tif").arg(i), filled(4, 4, i)));
    addChannels(channels);
    QListWidget* list = window->imageList();
    // Adding left the third row current, so the right click itself has to choose the middle row
    // for Remove to act on it.
    rightClick(list->viewport(), list->visualItemRect(list->item(1)).center());
    // The menu may be deleted when it closes; a QPointer then becomes null and does not dangle,
    // which the check after the click relies on.
    QPointer<QMenu> menu = window->findChild<QMenu*>(QStringLiteral("imageListContextMenu"));
    ASSERT_NE(menu, nullptr);
    // The menu must be on screen before it can be clicked at the position of an entry.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QStringList names;
    for (QAction* entry : menu->actions())
        names.append(entry->objectName());
    EXPECT_EQ(names, (QStringList{"actionAddImages", "actionRemoveImages", "actionAddAllImages",
                                  "actionRemoveAllImages"}));
    // The entry is the window's own action, so its place in the menu can be looked up with it.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action("actionRemoveImages")).center());
    EXPECT_TRUE(menu.isNull() || !menu->isVisible()) << "the menu stayed open after its entry was clicked";
    EXPECT_EQ(itemTexts(list), (QStringList{"1.tif", "3.tif"})) << "Remove took another row than the one clicked";
}
