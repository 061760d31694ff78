// The toolkit's module list: registering resource modules, finding
// resources by id, and the records extension modules chain in.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/tempdir.h"
#include "toolkit/modulelist.h"
#include "tov/tovutility.h"

namespace {

int g_inTestProgram = 0; // an address inside the test program

// An empty module list and a captured trace for each test.
class ModuleList : public testing::Test {
protected:
    void SetUp() override
    {
        AfxResetModuleListForTests();
        m_previous = ZunSetTraceSink([this](std::string_view text) { m_trace += text; });
    }
    void TearDown() override
    {
        ZunSetTraceSink(std::move(m_previous));
        AfxResetModuleListForTests();
    }

    // A resource module of its own in a temporary folder: dialog 1 and bitmap 2.
    static std::unique_ptr<ResourceModule> SmallModule(const TempDir& dir, const std::string& name)
    {
        const std::filesystem::path folder = dir / name;
        std::filesystem::create_directories(folder / "bitmaps");
        WriteFileBytes(folder / (name + ".dlg"), "DIALOG 1 \"" + name + "\" 10 10\nEND\n");
        WriteFileBytes(folder / "bitmaps" / "2.xpm", "/* XPM */\n\"1 1 1 1\",\n\"x c #010203\",\n\"x\"\n");
        return ResourceModule::Open(folder.string(), name);
    }

    std::string m_trace;

private:
    ZunTraceSink m_previous;
};

// Points ZUNDER_HOME elsewhere for one scope.
class HomeOverride {
public:
    explicit HomeOverride(const std::string& home)
    {
        if (const char* value = std::getenv("ZUNDER_HOME"))
            m_saved = value;
        ::setenv("ZUNDER_HOME", home.c_str(), 1);
    }
    ~HomeOverride()
    {
        if (m_saved)
            ::setenv("ZUNDER_HOME", m_saved->c_str(), 1);
        else
            ::unsetenv("ZUNDER_HOME");
    }

private:
    std::optional<std::string> m_saved;
};

} // namespace

TEST_F(ModuleList, RegisterResourceFindsTheInstalledModuleByName)
{
    EXPECT_EQ(AfxFindResourceHandle(12553, ResourceKind::Dialog), nullptr) << "nothing registered yet";

    const HINSTANCE sorvr = TovUtility::RegisterResource("sorvr");
    ASSERT_NE(sorvr, nullptr) << m_trace;
    EXPECT_EQ(TovUtility::RegisterResource("sorvr"), sorvr) << "registered once";
    ASSERT_NE(AfxResourceModuleOf(sorvr), nullptr);
    EXPECT_EQ(AfxResourceModuleOf(sorvr)->Name(), "sorvr");

    EXPECT_EQ(AfxFindResourceHandle(12553, ResourceKind::Dialog), sorvr);
    EXPECT_EQ(AfxFindResourceHandle(12550, ResourceKind::Bitmap), sorvr);
    EXPECT_EQ(AfxFindResourceHandle(12550, ResourceKind::Dialog), nullptr) << "a bitmap id is no dialog";
    EXPECT_EQ(AfxFindResourceHandle(12553, ResourceKind::Bitmap), nullptr);
    EXPECT_EQ(AfxFindResourceHandle(4242, ResourceKind::Dialog), nullptr);

    ASSERT_NE(AfxFindDialogTemplate(12557), nullptr);
    EXPECT_EQ(AfxFindDialogTemplate(12557)->FindControl(12501)->text, "Tape device");
    ASSERT_NE(AfxFindBitmap(12551), nullptr);
    EXPECT_GT(AfxFindBitmap(12551)->width, 0);
    EXPECT_EQ(AfxFindBitmap(4242), nullptr);
    EXPECT_TRUE(m_trace.empty()) << m_trace;
}

TEST_F(ModuleList, RegisterResourceOfAMissingModuleTracesWhereItLooked)
{
    TempDir home;
    const HomeOverride override(home.str());
    EXPECT_EQ(TovUtility::RegisterResource("sorvx"), nullptr);
    EXPECT_NE(m_trace.find("Resource module sorvx not found in " + home.str() + "/res/sorvx"), std::string::npos)
        << m_trace;

    // A broken module is refused just the same, with the faulty line.
    std::filesystem::create_directories(home / "res" / "broken");
    WriteFileBytes(home / "res" / "broken" / "broken.dlg", "DIALOG 1 \"x\" 10 10\n");
    m_trace.clear();
    EXPECT_EQ(TovUtility::RegisterResource("broken"), nullptr);
    EXPECT_NE(m_trace.find("broken.dlg:1: DIALOG 1 has no END"), std::string::npos) << m_trace;

    m_trace.clear();
    EXPECT_EQ(TovUtility::RegisterResource(nullptr), nullptr);
    EXPECT_EQ(TovUtility::RegisterResource("../res/broken"), nullptr);
    EXPECT_EQ(AfxFindResourceHandle(1, ResourceKind::Dialog), nullptr);
}

TEST_F(ModuleList, SearchOrderAndForeignHandles)
{
    TempDir dir;
    const HINSTANCE first = AfxRegisterResourceModule(SmallModule(dir, "first"));
    const HINSTANCE second = AfxRegisterResourceModule(SmallModule(dir, "second"));
    ASSERT_NE(first, second);
    EXPECT_EQ(AfxFindResourceHandle(1, ResourceKind::Dialog), first) << "registration order";
    EXPECT_EQ(AfxFindDialogTemplate(1)->caption, "first");

    // The resource handle set by the host is searched before everything else.
    EXPECT_EQ(AfxSetResourceHandle(second), nullptr);
    EXPECT_EQ(AfxFindResourceHandle(1, ResourceKind::Dialog), second);
    EXPECT_EQ(AfxFindDialogTemplate(1)->caption, "second");
    EXPECT_EQ(AfxFindBitmap(2)->pixels, std::vector<std::uint32_t>{0x010203});

    int notAModule = 0;
    EXPECT_EQ(AfxResourceModuleOf(reinterpret_cast<HINSTANCE>(&notAModule)), nullptr);
    EXPECT_EQ(AfxResourceModuleOf(nullptr), nullptr);
    EXPECT_EQ(AfxRegisterResourceModule(nullptr), nullptr);

    AfxResetModuleListForTests();
    EXPECT_EQ(AfxGetResourceHandle(), nullptr);
    EXPECT_EQ(AfxFindResourceHandle(1, ResourceKind::Dialog), nullptr);
}

TEST_F(ModuleList, ExtensionModulesChainTheirRecordsWhichTheListOwns)
{
    TempDir dir;
    const HINSTANCE systemResources = AfxRegisterResourceModule(SmallModule(dir, "sys"));
    const HINSTANCE resources = AfxRegisterResourceModule(SmallModule(dir, "res"));

    AFX_EXTENSION_MODULE module;
    const HINSTANCE self = AfxModuleHandleOf(reinterpret_cast<const void*>(&AfxModuleHandleOf));
    ASSERT_NE(self, nullptr);
    EXPECT_NE(self, AfxModuleHandleOf(&g_inTestProgram)) << "toolkit library and test program are two modules";
    EXPECT_EQ(AfxInitExtensionModule(module, self), 1);
    EXPECT_EQ(module.bInitialized, 1);
    EXPECT_EQ(module.hModule, self);
    EXPECT_EQ(module.hResource, self);
    EXPECT_EQ(AfxInitExtensionModule(module, nullptr), 1);
    EXPECT_EQ(module.hModule, self) << "a second call changes nothing";
    module.hResource = resources; // where this module's templates live

    AFX_EXTENSION_MODULE system;
    AfxInitExtensionModule(system, AfxModuleHandleOf(&g_inTestProgram));
    system.hResource = systemResources;

    // Made with new and never deleted here: the list frees them.
    auto* record = new CDynLinkLibrary(module);
    auto* systemRecord = new CDynLinkLibrary(system, 1);
    record->AddSharedClass(RUNTIME_CLASS(CDynLinkLibrary));
    EXPECT_TRUE(record->IsKindOf(RUNTIME_CLASS(CCmdTarget)));
    EXPECT_EQ(record->m_hModule, self);
    EXPECT_EQ(record->m_bSystem, 0);
    EXPECT_EQ(systemRecord->m_bSystem, 1);
    EXPECT_EQ(AfxModuleList(), (std::vector<const CDynLinkLibrary*>{systemRecord, record})) << "newest first";
    EXPECT_EQ(AfxFindSharedClass("CDynLinkLibrary"), RUNTIME_CLASS(CDynLinkLibrary));
    EXPECT_EQ(AfxFindSharedClass("CNoSuchClass"), nullptr);

    // Records come before the registration order ("sys" was registered first),
    // and system records after the others although this one is newer.
    EXPECT_EQ(AfxFindResourceHandle(1, ResourceKind::Dialog), resources);
    EXPECT_EQ(AfxFindDialogTemplate(1)->caption, "res");

    AfxTermExtensionModule(module);
    EXPECT_EQ(AfxModuleList(), (std::vector<const CDynLinkLibrary*>{systemRecord}));
    EXPECT_EQ(AfxFindDialogTemplate(1)->caption, "sys");

    {
        // A record that ends on its own leaves the list.
        CDynLinkLibrary scoped(module);
        EXPECT_EQ(AfxModuleList().size(), 2u);
    }
    EXPECT_EQ(AfxModuleList(), (std::vector<const CDynLinkLibrary*>{systemRecord}));
    // systemRecord is left for the list to free when the test resets it.
}
