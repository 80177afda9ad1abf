// The add-in module: its registration under HKEY_CLASSES_ROOT and its removal, the one class
// factory, the unload answer and the error-info answer.
#include <gtest/gtest.h>

#include "addin/CAddIn.h"
#include "addin/CAddInApp.h"
#include "addin/CRegistrar.h"
#include "support/MailClientMachine.h"

namespace {

bool KeyExists(const std::string& key) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

std::string Value(const std::string& key, const char* name = nullptr) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "<none>";
  char buf[512] = {0};
  DWORD size = sizeof(buf) - 1, type = 0;
  LONG rc = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<LPBYTE>(buf), &size);
  RegCloseKey(k);
  return rc == ERROR_SUCCESS ? buf : "<none>";
}

const char kClass[] = "CLSID\\{AAE86131-19DE-44D8-B762-99E1367B6FB3}";

TEST(AddInModuleTest, RegistrationWritesTheScriptAndRemovalKeepsTheClsidKey) {
  zbtest::ScopedTestRoot root;
  CRegistrar registrar("C:\\Program Files\\Kelvanta\\Zorbel\\KLVSZBCOM.dll");
  // A stale class key is replaced whole.
  ASSERT_TRUE(zbtest::MailClientMachine::SetString(HKEY_CLASSES_ROOT, std::string(kClass) + "\\Stale", "", "x"));
  ASSERT_EQ(registrar.Run(TRUE), S_OK);
  ASSERT_EQ(registrar.RegisterTypeLibrary(TRUE), S_OK);

  struct Row {
    std::string key;
    const char* name;
    std::string value;
  };
  const Row rows[] = {
      {"KLVSZBCOM.AddIn.1", nullptr, "AddIn Class"},
      {"KLVSZBCOM.AddIn.1\\CLSID", nullptr, "{AAE86131-19DE-44D8-B762-99E1367B6FB3}"},
      {"KLVSZBCOM.AddIn", nullptr, "AddIn Class"},
      {"KLVSZBCOM.AddIn\\CLSID", nullptr, "{AAE86131-19DE-44D8-B762-99E1367B6FB3}"},
      {"KLVSZBCOM.AddIn\\CurVer", nullptr, "KLVSZBCOM.AddIn.1"},
      {kClass, nullptr, "AddIn Class"},
      {std::string(kClass) + "\\ProgID", nullptr, "KLVSZBCOM.AddIn.1"},
      {std::string(kClass) + "\\VersionIndependentProgID", nullptr, "KLVSZBCOM.AddIn"},
      {std::string(kClass) + "\\InprocServer32", nullptr, "C:\\Program Files\\Kelvanta\\Zorbel\\KLVSZBCOM.dll"},
      {std::string(kClass) + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {std::string(kClass) + "\\TypeLib", nullptr, "{23EF93DB-3D9A-4DBA-A39F-1897F8F6CE38}"},
      {"TypeLib\\{23EF93DB-3D9A-4DBA-A39F-1897F8F6CE38}\\6.0", nullptr, "Kelvanta Zorbel 6.0"},
      {"Interface\\{605F06F7-A016-4A92-AE97-167CA2E1E5A0}", nullptr, "IAddIn"},
  };
  for (const Row& row : rows) EXPECT_EQ(Value(row.key, row.name), row.value) << row.key;
  EXPECT_TRUE(KeyExists(std::string(kClass) + "\\Programmable"));
  EXPECT_FALSE(KeyExists(std::string(kClass) + "\\Stale"));

  ASSERT_TRUE(zbtest::MailClientMachine::SetString(HKEY_CLASSES_ROOT, "CLSID\\{00000000-0000-0000-0000-000000000001}",
                                                   "", "Another class"));
  EXPECT_EQ(registrar.Run(FALSE), S_OK);
  EXPECT_EQ(registrar.RegisterTypeLibrary(FALSE), S_OK);
  EXPECT_TRUE(KeyExists("CLSID"));
  EXPECT_TRUE(KeyExists("CLSID\\{00000000-0000-0000-0000-000000000001}"));
  EXPECT_FALSE(KeyExists(kClass));
  EXPECT_FALSE(KeyExists("KLVSZBCOM.AddIn"));
  EXPECT_FALSE(KeyExists("KLVSZBCOM.AddIn.1"));
  EXPECT_FALSE(KeyExists("TypeLib\\{23EF93DB-3D9A-4DBA-A39F-1897F8F6CE38}"));
}

TEST(AddInModuleTest, OneFactoryTheUnloadAnswerAndErrorInfo) {
  zbtest::ScopedTestRoot root;
  AddInApp().InitInstance(GetModuleHandleA(nullptr));
  IClassFactory* first = nullptr;
  IClassFactory* second = nullptr;
  ASSERT_EQ(DllGetClassObject(CLSID_AddIn, IID_IClassFactory, reinterpret_cast<LPVOID*>(&first)), S_OK);
  ASSERT_EQ(DllGetClassObject(CLSID_AddIn, IID_IClassFactory, reinterpret_cast<LPVOID*>(&second)), S_OK);
  EXPECT_EQ(first, second);
  void* none = &root;
  EXPECT_EQ(DllGetClassObject(IID_IAddIn, IID_IClassFactory, &none), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(none, nullptr);

  _IDTExtensibility2* addIn = nullptr;
  ASSERT_EQ(first->CreateInstance(nullptr, IID__IDTExtensibility2, reinterpret_cast<void**>(&addIn)), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  ISupportErrorInfo* info = nullptr;
  ASSERT_EQ(addIn->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&info)), S_OK);
  EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_IAddIn), S_OK);
  EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID__IDTExtensibility2), S_FALSE);
  info->Release();
  addIn->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  first->LockServer(TRUE);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  first->LockServer(FALSE);
  first->Release();
  second->Release();
  AddInApp().ExitInstance();
}

TEST(AddInModuleTest, WideTextLosesOnlyATrailingControlCharacter) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {{"IPM.Note", "IPM.Note"}, {"ABC\n", "ABC"}, {"AB ", "AB"}, {"A\x7f", "A"},
                        {" ", " "},               {"Caf\xc3\xa9", "Caf\xc3\xa9"}};
  for (const Case& c : cases) {
    BSTR text = platform::BstrFromText(c.in);
    EXPECT_EQ(std::string(WideToString(text)), c.out) << c.in;
    SysFreeString(text);
  }
}

}  // namespace
