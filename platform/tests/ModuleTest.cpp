/*
 * Checks loading shared modules by absolute path or from a list of folders, looking up their
 * symbols, and finding where a module or the program lies. Names that depend on the current
 * directory must be refused, and a fixture makes that directory hold a loadable copy to prove it.
 * Failures are reported through return values, with the reason in errorText.
 */
#include <platform/Module.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include <platform/StateRoot.h>

using platform::Module;

namespace {

// Has to be an absolute path, since load refuses any other.
const std::string kModulePath = PLATFORM_TEST_MODULE_PATH;

std::string fileNameOf(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

std::string folderOf(const std::string& path)
{
    return std::filesystem::path(path).parent_path().string();
}

// Runs in a folder that holds a copy of the test module, as an attacker's working
// directory would; restores the previous directory afterwards.
class ModuleInCurrentDirectory : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = platform::stateFolder("module-cwd");
        // Overwriting lets the test run again in a state folder that still holds the copy from an
        // earlier run.
        std::filesystem::copy_file(kModulePath, folder + "/" + fileNameOf(kModulePath),
                                   std::filesystem::copy_options::overwrite_existing);
        // Saved before the change below, because the current directory belongs to the whole
        // process and later tests would inherit it.
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
    }
    void TearDown() override { std::filesystem::current_path(previous); }

    std::string folder;
    std::filesystem::path previous;
};

}  // namespace

TEST(Module, LoadsByAbsolutePathAndFindsSymbols)
{
    Module module;
    ASSERT_TRUE(module.load(kModulePath)) << module.errorText();
    EXPECT_EQ(module.path(), kModulePath);
    // The cast type is not checked against the module, so it must match the real signature.
    auto value = module.function<int (*)()>("platformTestModuleValue");
    ASSERT_NE(value, nullptr) << module.errorText();
    EXPECT_EQ(value(), 42);

    auto folder = module.function<const char* (*)()>("platformTestModuleFolder");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(std::string(folder()), folderOf(kModulePath)) << "the module must find its own folder";

    // A failed lookup returns null and names the symbol in the error, while the module stays
    // loaded.
    EXPECT_EQ(module.symbol("noSuchSymbol"), nullptr);
    EXPECT_NE(module.errorText().find("noSuchSymbol"), std::string::npos) << module.errorText();

    // Moving hands over the loaded module and leaves the source unloaded, so only one object holds
    // it.
    Module moved = std::move(module);
    EXPECT_FALSE(module.isLoaded());
    EXPECT_TRUE(moved.isLoaded());
}

TEST(Module, MissingFileGivesAClearError)
{
    Module module;
    EXPECT_FALSE(module.load("/nonexistent/Procimo.dll"));
    EXPECT_FALSE(module.isLoaded());
    EXPECT_NE(module.errorText().find("/nonexistent/Procimo.dll"), std::string::npos) << module.errorText();
    // A lookup without a loaded module gives null too.
    EXPECT_EQ(module.symbol("ImgpCreateObject"), nullptr);
}

TEST(Module, SearchesTheGivenFoldersInOrder)
{
    Module module;
    // The first folder does not exist; the search must go on to the second and record the full
    // path that it found.
    ASSERT_TRUE(module.loadFromFolders(fileNameOf(kModulePath), {"/nonexistent", folderOf(kModulePath)}))
        << module.errorText();
    EXPECT_EQ(module.path(), kModulePath);

    EXPECT_FALSE(module.loadFromFolders("Encoder.dll", {"/nonexistent"}));
    EXPECT_NE(module.errorText().find("/nonexistent/Encoder.dll"), std::string::npos) << module.errorText();
}

TEST_F(ModuleInCurrentDirectory, NamesThatWouldResolveAgainstTheCurrentDirectoryAreRefused)
{
    const std::string name = fileNameOf(kModulePath);
    // Each of these would reach the copy in the current directory, or name nothing at all. The
    // error must say that the path was refused, as a plain "not found" would mean that it had been
    // tried.
    const struct {
        const char* what;
        std::string path;
    } refusedPaths[] = {{"bare name", name}, {"dot path", "./" + name}, {"relative path", "sub/../" + name}, {"empty", ""}};
    for (const auto& refused : refusedPaths) {
        Module module;
        EXPECT_FALSE(module.load(refused.path)) << refused.what;
        EXPECT_NE(module.errorText().find("refusing"), std::string::npos) << refused.what << ": " << module.errorText();
    }

    Module module;
    EXPECT_FALSE(module.loadFromFolders(name, {"", ".", "relative"})) << "empty and relative folders mean the current directory";
    // The folder is valid here, so only the name can cause the refusal: it may not climb out of
    // the folder or be empty.
    for (const std::string& badName : {std::string("../") + name, "./" + name, std::string(".."), std::string()})
        EXPECT_FALSE(module.loadFromFolders(badName, {folder})) << "\"" << badName << "\"";
    // The same file loads once its folder is given in full, which shows that the refusals above
    // were not due to a bad copy.
    EXPECT_TRUE(module.loadFromFolders(name, {folder})) << "an absolute folder may be the current one";
}

TEST(ModuleLocation, TheProgramKnowsItsOwnPath)
{
    const std::string program = platform::executablePath();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.front(), '/');
    // Any address inside the test program will do; a function from this source serves.
    EXPECT_EQ(platform::modulePathOf(reinterpret_cast<const void*>(&fileNameOf)), program);
    EXPECT_EQ(platform::executableFolder(), folderOf(program));
    // A null address belongs to no module and gives an empty folder, not an error.
    EXPECT_EQ(platform::moduleFolderOf(nullptr), "");
}

TEST(ModuleLocation, SearchPathListsDropEmptyAndRelativeElements)
{
    // A trailing slash is dropped, so "/opt/drv/" becomes "/opt/drv", but the root "/" keeps its
    // only one. In ".:bin:/c" just the absolute "/c" remains.
    const struct {
        const char* list;
        char separator;
        std::vector<std::string> folders;
    } cases[] = {
        {"/usr/lib:/opt/drv/", ':', {"/usr/lib", "/opt/drv"}},
        {"/a::/b:", ':', {"/a", "/b"}},
        {".:bin:/c", ':', {"/c"}},
        {"/", ':', {"/"}},
        {"", ':', {}},
        {"/x;/y;;", ';', {"/x", "/y"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::splitSearchPath(c.list, c.separator), c.folders) << "\"" << c.list << "\"";
}
