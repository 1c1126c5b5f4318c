// What the main window does with the link and the configuration file when it
// first shows and when it closes.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QPushButton>
#include <QScreen>

#include "platform/ini_file.h"
#include "platform/port_adapter.h"
#include "window_rig.h"

namespace vortaboot::testing {
namespace {

bool CentredOnScreen(const QWidget& window) {
  const QPoint offset = window.frameGeometry().center() - window.screen()->availableGeometry().center();
  return offset.manhattanLength() <= 1;
}

std::int32_t IniValue(const std::filesystem::path& file, const char* section, const char* key) {
  return platform::IniFile(file).ReadInteger(section, key, -12345);
}

void ExpectLinkReadyForJobs(const link::TQV_RS& link) {
  EXPECT_EQ(link.BaudRate, 19200u);
  EXPECT_EQ(link.PortType, 2);
  EXPECT_EQ(link.ReplyTimeout, 100);
  EXPECT_EQ(link.PortHandle, nullptr) << "the port is left closed";
}

TEST(StartUp, WithoutConfigurationCreatesItAndOpensCentredOnTheLowestPort) {
  WindowRig rig({4, 9});
  auto form = rig.makeForm();
  form->show();

  EXPECT_EQ(ReadFileText(rig.configFile()), " \r\n");
  ASSERT_NE(form->Link(), nullptr);
  EXPECT_EQ(form->Link()->PortNumber, 4);
  ExpectLinkReadyForJobs(*form->Link());
  EXPECT_TRUE(CentredOnScreen(*form));
  EXPECT_EQ(form->windowState(), Qt::WindowNoState);
  EXPECT_EQ(std::filesystem::current_path(), rig.binFolder());
  EXPECT_EQ(form->findChild<QFileDialog*>("OpenDialog1")->directory().absolutePath().toStdString(),
            rig.binFolder().string());
  EXPECT_TRUE(rig.dialogs.errors.empty());
  EXPECT_TRUE(rig.dialogs.defaultErrors.empty());
}

TEST(StartUp, OpensThePortTheConfigurationNamesAndClosesItAgain) {
  WindowRig rig({1, 5});
  WriteFileText(rig.configFile(), "[RS232]\r\nPort=5\r\n");
  auto form = rig.makeForm();
  form->show();
  EXPECT_EQ(form->Link()->PortNumber, 5);
  EXPECT_EQ(rig.ports.opens, std::vector<int>{5});
  ExpectLinkReadyForJobs(*form->Link());
}

// A line without echo is set in the configuration by hand; the key is read
// at start-up and never written, so the file's order stays as it was.
TEST(StartUp, TakesTheLineKindFromTheConfigurationWhenValid) {
  struct Case {
    const char* value;
    int portType;
  };
  for (const Case c : {Case{"1", 1}, Case{"0", 0}, Case{"2", 2}, Case{"3", 2}, Case{"-1", 2}, Case{"echo", 2}}) {
    WindowRig rig({1});
    const std::string before = std::string("[RS232]\r\nPort=1\r\nPortType=") + c.value + "\r\n";
    WriteFileText(rig.configFile(), before);
    auto form = rig.makeForm();
    form->show();
    EXPECT_EQ(form->Link()->PortType, c.portType) << c.value;
    ASSERT_TRUE(form->close());
    const std::string after = ReadFileText(rig.configFile());
    EXPECT_EQ(after.rfind(before, 0), 0u) << "kept as it was: " << after;
  }
  WindowRig rig({1});
  auto form = rig.makeForm();
  form->show();
  ASSERT_TRUE(form->close());
  EXPECT_EQ(ReadFileText(rig.configFile()).find("PortType"), std::string::npos) << "never written";
}

// Two adapters of one model and a CH340 without serial number behind
// COM3, COM7 and COM8; COM1 is on-board, COM2 Bluetooth.
platform::PortAdapter ScriptedAdapter(int comNumber, const std::string&) {
  platform::PortAdapter adapter;
  const std::map<int, std::pair<std::string, std::string>> usb{
      {3, {"A1", "1-2"}}, {7, {"B2", "1-3"}}, {8, {"", "1-4"}}};
  if (const auto found = usb.find(comNumber); found != usb.end()) {
    adapter.kind = platform::PortKind::UsbSerial;
    adapter.serialNumber = found->second.first;
    adapter.usbLocation = found->second.second;
  }
  if (comNumber == 1) adapter.kind = platform::PortKind::OnBoard;
  if (comNumber == 2) adapter.kind = platform::PortKind::Bluetooth;
  return adapter;
}

// The adapter named by the configuration wins over the port number, and is
// never written; one that cannot be told apart leaves no port chosen.
TEST(StartUp, TakesThePortOfTheAdapterTheConfigurationNames) {
  struct Case {
    const char* identity;
    int port;
    const char* error;
  };
  for (const Case c :
       {Case{"usb:B2", 7, ""}, Case{"usb:a1", 3, ""}, Case{"usb-path:1-4", 8, ""},
        Case{"usb:C3", 0, "usb:C3: такого адаптера нет; USB-адаптеры: COM3 (usb:A1, usb-path:1-2), COM7"},
        Case{"usb-path:", 0, "PortIdentity = usb-path:: ожидается usb:СЕРИЙНЫЙ-НОМЕР или usb-path:USB-ПУТЬ"},
        Case{"COM7", 0, "PortIdentity = COM7: ожидается"}}) {
    WindowRig rig({1, 2, 3, 7, 8});
    const std::string before = std::string("[RS232]\r\nPort=3\r\nPortIdentity=") + c.identity + "\r\n";
    WriteFileText(rig.configFile(), before);
    auto environment = rig.environment();
    environment.adapters = ScriptedAdapter;
    auto form = std::make_unique<app::TMainForm>(environment);
    form->show();
    EXPECT_EQ(form->Link()->PortNumber, c.port) << c.identity;
    if (*c.error) {
      ASSERT_EQ(rig.dialogs.errors.size(), 1u) << c.identity;
      EXPECT_NE(rig.dialogs.errors[0].find(c.error), std::string::npos) << rig.dialogs.errors[0];
    } else {
      EXPECT_TRUE(rig.dialogs.errors.empty()) << c.identity;
    }
    ASSERT_TRUE(form->close());
    EXPECT_NE(ReadFileText(rig.configFile()).find(std::string("PortIdentity=") + c.identity + "\r\n"),
              std::string::npos)
        << "kept as it was";
  }
}

// The port dialog says what each port is, and the choice still counts.
TEST(StartUp, ThePortDialogShowsEachPortsKind) {
  WindowRig rig({1, 2, 3, 8, 9});
  auto environment = rig.environment();
  environment.adapters = ScriptedAdapter;
  auto form = std::make_unique<app::TMainForm>(environment);
  form->show();
  rig.dialogs.portChoice = 3;
  form->findChild<QPushButton*>("bRS232")->click();
  EXPECT_EQ(rig.dialogs.portItems,
            (std::vector<std::string>{"COM1 (встроенный)", "COM2 (Bluetooth)", "COM3 (USB)", "COM8 (USB)", "COM9"}));
  EXPECT_EQ(form->Link()->PortNumber, 8);
}

// Without a configured port the first that is neither Bluetooth nor on-board.
TEST(StartUp, TheDefaultPortIsNeverBluetooth) {
  WindowRig rig({1, 2, 3});
  auto environment = rig.environment();
  environment.adapters = ScriptedAdapter;
  auto form = std::make_unique<app::TMainForm>(environment);
  form->show();
  EXPECT_EQ(form->Link()->PortNumber, 3);
}

// The stored position never survives: the window opens centred. A stored
// minimized state does, a maximized one cannot apply to a fixed-size window.
TEST(StartUp, OpensCentredWhateverPositionTheConfigurationHolds) {
  const struct {
    const char* placement;
    Qt::WindowStates state;
  } cases[] = {
      {"State=0\r\nLeft=-20\r\nTop=-1\r\n", Qt::WindowNoState},
      {"State=0\r\nLeft=3000\r\nTop=17\r\n", Qt::WindowNoState},
      {"State=0\r\nLeft=abc\r\nTop=0x20\r\n", Qt::WindowNoState},
      {"State=1\r\nLeft=5\r\nTop=5\r\n", Qt::WindowMinimized},
      {"State=2\r\nLeft=5\r\nTop=5\r\n", Qt::WindowNoState},
  };
  for (const auto& c : cases) {
    WindowRig rig;
    WriteFileText(rig.configFile(), std::string("[MainWindow]\r\n") + c.placement);
    auto form = rig.makeForm();
    form->show();
    EXPECT_TRUE(CentredOnScreen(*form)) << c.placement;
    EXPECT_EQ(form->windowState(), c.state) << c.placement;
  }
}

TEST(Close, WritesThePortAutoOffAndThePlacementSectionBySection) {
  WindowRig rig({2, 6});
  WriteFileText(rig.configFile(), "[Common]\r\nAuto=1\r\n");  // whatever it held
  auto form = rig.makeForm();
  form->show();
  rig.dialogs.portChoice = 1;
  form->findChild<QPushButton*>("bRS232")->click();  // COM6 chosen, kept until the close
  ASSERT_TRUE(form->close());

  const auto file = rig.configFile();
  EXPECT_EQ(IniValue(file, "RS232", "Port"), 6);
  EXPECT_EQ(IniValue(file, "Common", "Auto"), 0);
  const QRect frame = form->frameGeometry();
  EXPECT_EQ(IniValue(file, "MainWindow", "State"), 0);
  EXPECT_EQ(IniValue(file, "MainWindow", "Left"), frame.left());
  EXPECT_EQ(IniValue(file, "MainWindow", "Top"), frame.top());
  EXPECT_EQ(IniValue(file, "MainWindow", "Width"), frame.width());
  EXPECT_EQ(IniValue(file, "MainWindow", "Height"), frame.height());
}

TEST(Close, OfAFreshConfigurationAddsRs232CommonAndMainWindowInThisOrder) {
  WindowRig rig;
  auto form = rig.makeForm();
  form->show();
  ASSERT_TRUE(form->close());
  const std::string text = ReadFileText(rig.configFile());
  const auto rs232 = text.find("[RS232]");
  const auto common = text.find("[Common]");
  const auto mainWindow = text.find("[MainWindow]");
  ASSERT_NE(mainWindow, std::string::npos);
  EXPECT_LT(rs232, common);
  EXPECT_LT(common, mainWindow);
  EXPECT_NE(text.find("Auto=0"), std::string::npos);
}

// An executable name too long for its ".ini" to be made anywhere.
TEST(StartUp, WithoutAnyConfigurationFileStillLeavesTheLinkReadyAndSaysSoOnce) {
  WindowRig rig({3}, "LOADER" + std::string(248, 'X'));
  auto form = rig.makeForm();
  form->show();

  ASSERT_EQ(rig.dialogs.defaultErrors.size(), 1u);
  const std::string expectedCaption = "Loader" + std::string(248, 'x') + "|";
  EXPECT_EQ(rig.dialogs.defaultErrors[0].rfind(expectedCaption, 0), 0u) << rig.dialogs.defaultErrors[0];
  EXPECT_NE(rig.dialogs.defaultErrors[0].find("Не удалось создать файл конфигурации"), std::string::npos);
  EXPECT_EQ(form->Link()->PortNumber, 3);
  ExpectLinkReadyForJobs(*form->Link());
  EXPECT_TRUE(CentredOnScreen(*form));
}

TEST(Close, ThatCannotWriteTheConfigurationSaysSoAndEndsAnyway) {
  WindowRig rig;
  // Folders where the file should be, beside the program and in the user's folder.
  std::filesystem::create_directory(rig.configFile());
  std::filesystem::create_directories(rig.fallbackFolder() / rig.configFile().filename());
  auto form = rig.makeForm();
  form->show();
  EXPECT_TRUE(rig.dialogs.defaultErrors.empty()) << "reading it gives the defaults";

  EXPECT_TRUE(form->close());
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(rig.dialogs.defaultErrors,
            std::vector<std::string>{"vortaboot|Unable to write to " + rig.configFile().string() + "."});
}

// One left by a run under another account: the user's settings go to the
// user's own file instead of being lost at every close.
TEST(Close, ConfigurationBesideTheProgramThatCannotBeWrittenGivesWayToTheUsersOwn) {
  WindowRig rig;
  WriteFileText(rig.configFile(), "[RS232]\r\nPort=0\r\n");
  std::filesystem::permissions(rig.configFile(), std::filesystem::perms::owner_read);
  auto form = rig.makeForm();
  form->show();
  EXPECT_TRUE(form->close());
  EXPECT_TRUE(rig.dialogs.defaultErrors.empty());
  EXPECT_EQ(ReadFileText(rig.configFile()), "[RS232]\r\nPort=0\r\n");
  const std::string kept = ReadFileText(rig.fallbackFolder() / rig.configFile().filename());
  EXPECT_NE(kept.find("Auto=0"), std::string::npos) << kept;
}

}  // namespace
}  // namespace vortaboot::testing
