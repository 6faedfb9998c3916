// Message maps: rows dispatched to typed handlers, the class's own rows before its bases',
// commands matched by id and notification code; run-time class records.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/mfc.h"

namespace {

// Each handler appends its name here in call order; the dispatch loop clears it before every case,
// so a case sees only its own calls.
std::vector<std::string> g_calls;

// Both the id 100 command row and the id 101 clicked row go to OnA, so a Derived object can show
// which of Base's command rows still answers.
class Base : public CWnd {
 public:
  afx_msg void OnSysCommand(UINT nID, LPARAM) { g_calls.push_back("Base.SysCommand " + std::to_string(nID)); }
  afx_msg void OnPaint() { g_calls.push_back("Base.Paint"); }
  afx_msg void OnA() { g_calls.push_back("Base.A"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Base, CWnd)
  ON_WM_SYSCOMMAND()
  ON_WM_PAINT()
  ON_COMMAND(100, &Base::OnA)
  ON_BN_CLICKED(101, &Base::OnA)
END_MESSAGE_MAP()

class Derived : public Base {
 public:
  // Takes WM_PAINT for Derived and Leaf, because a class's own rows are searched before Base's.
  afx_msg void OnPaint() { g_calls.push_back("Derived.Paint"); }
  // The returned handle becomes WindowProc's result, which the typed-result case compares with
  // icon.
  afx_msg HCURSOR OnQueryDragIcon() {
    g_calls.push_back("Derived.QueryDragIcon");
    return icon;
  }
  afx_msg void OnB() { g_calls.push_back("Derived.B"); }
  static HICON icon;
  DECLARE_MESSAGE_MAP()
};

// Stays null until the dispatch test loads it, so only that test's cases can compare with a real
// handle.
HICON Derived::icon = nullptr;

BEGIN_MESSAGE_MAP(Derived, Base)
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
  ON_COMMAND(100, &Derived::OnB)
END_MESSAGE_MAP()

// Declares no map: its objects answer with Derived's.
class Leaf : public Derived {};

// calls lists the handler names expected in order and is empty when no row matches; returnsIcon
// chooses Derived::icon over 0 as the expected result.
struct DispatchCase {
  const char* name;
  // Builds a fresh object of the class under test; the loop deletes it after its case.
  CWnd* (*make)();
  UINT message;
  WPARAM wParam;
  std::vector<std::string> calls;
  bool returnsIcon;
};

CWnd* MakeBase() { return new Base; }
CWnd* MakeDerived() { return new Derived; }
CWnd* MakeLeaf() { return new Leaf; }

TEST(MessageMap, DispatchesToTheNearestRowUpTheChain) {
  // Loaded first, so the typed-result case can tell a returned handle from the 0 that every other
  // case expects.
  Derived::icon = LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(5));
  ASSERT_NE(Derived::icon, nullptr);
  // SC_CLOSE is 0xF060, which Base's handler prints as 61536; id 101 with code 5 and the unknown
  // id 102 match no row and call nothing.
  const DispatchCase cases[] = {
      {"own row", MakeBase, WM_PAINT, 0, {"Base.Paint"}, false},
      {"base row reached through the chain", MakeDerived, WM_SYSCOMMAND, SC_CLOSE,
       {"Base.SysCommand 61536"}, false},
      {"own row before the base's", MakeDerived, WM_PAINT, 0, {"Derived.Paint"}, false},
      {"typed result", MakeDerived, WM_QUERYDRAGICON, 0, {"Derived.QueryDragIcon"}, true},
      {"no row anywhere", MakeBase, WM_QUERYDRAGICON, 0, {}, false},
      {"own command row before the base's", MakeDerived, WM_COMMAND, MAKEWPARAM(100, 0),
       {"Derived.B"}, false},
      {"base command row", MakeDerived, WM_COMMAND, MAKEWPARAM(101, BN_CLICKED), {"Base.A"},
       false},
      {"other notification of the same control", MakeDerived, WM_COMMAND, MAKEWPARAM(101, 5),
       {}, false},
      {"unknown command id", MakeDerived, WM_COMMAND, MAKEWPARAM(102, 0), {}, false},
      {"class without a map of its own", MakeLeaf, WM_PAINT, 0, {"Derived.Paint"}, false},
      {"class without a map reaches the base's too", MakeLeaf, WM_SYSCOMMAND, 16,
       {"Base.SysCommand 16"}, false},
  };
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    g_calls.clear();
    CWnd* target = c.make();
    const LRESULT result = target->WindowProc(c.message, c.wParam, 0);
    EXPECT_EQ(g_calls, c.calls);
    EXPECT_EQ(result, c.returnsIcon ? reinterpret_cast<LRESULT>(Derived::icon) : 0);
    delete target;
  }
}

TEST(MessageMap, RowsStandInDeclarationOrderAndChainToTheBase) {
  const platform::MessageMap* map = Derived::GetThisMessageMap();
  ASSERT_NE(map, nullptr);
  std::vector<UINT> messages;
  // The entries end at the first row with a null thunk, so only Derived's own three rows are
  // collected and Base's are not.
  for (const platform::MessageMapEntry* e = map->entries; e->thunk != nullptr; ++e) {
    messages.push_back(e->message);
  }
  EXPECT_EQ(messages, (std::vector<UINT>{WM_PAINT, WM_QUERYDRAGICON, WM_COMMAND}));
  // The chain runs Derived, Base, CWnd, CCmdTarget and ends there.
  EXPECT_EQ(map->base(), Base::GetThisMessageMap());
  EXPECT_EQ(Base::GetThisMessageMap()->base(), CWnd::GetThisMessageMap());
  EXPECT_EQ(CWnd::GetThisMessageMap()->base(), CCmdTarget::GetThisMessageMap());
  EXPECT_EQ(CCmdTarget::GetThisMessageMap()->base, nullptr);
  // Leaf declares no map, so its GetMessageMap returns Derived's.
  Leaf leaf;
  EXPECT_EQ(leaf.GetMessageMap(), map);
}

TEST(MessageMap, DialogMapSendsOkAndCancelToTheVirtuals) {
  // Template id 0: the dialog is never created, only given commands through OnCmdMsg.
  struct Counting : CDialog {
    Counting() : CDialog(0) {}
    void OnOK() override { ++ok; }
    void OnCancel() override { ++cancel; }
    int ok = 0;
    int cancel = 0;
  } dialog;
  // IDOK and IDCANCEL with BN_CLICKED reach the overrides and report handled; IDOK with code 1
  // matches no row, so ok stays at 1.
  EXPECT_TRUE(dialog.OnCmdMsg(IDOK, BN_CLICKED));
  EXPECT_TRUE(dialog.OnCmdMsg(IDCANCEL, BN_CLICKED));
  EXPECT_FALSE(dialog.OnCmdMsg(IDOK, 1));
  EXPECT_EQ(dialog.ok, 1);
  EXPECT_EQ(dialog.cancel, 1);
}

// --- Run-time class records -------------------------------------------------------------

class OwnDialog : public CDialog {
 public:
  OwnDialog() : CDialog(0) {}
};
class OwnStatic : public CStatic {};

// Walks m_pBaseClass until null, collecting names from c upward; null gives an empty list.
std::vector<std::string> Chain(const CRuntimeClass* c) {
  std::vector<std::string> names;
  for (; c != nullptr; c = c->m_pBaseClass) names.emplace_back(c->m_lpszClassName);
  return names;
}

// OwnDialog and OwnStatic declare no record, so they report their bases', and IsKindOf follows
// that chain: a CDialog reaches CWnd and CObject but not CStatic.
TEST(RuntimeClass, ClassesWithoutARecordAnswerWithTheirBases) {
  OwnDialog dialog;
  OwnStatic control;
  EXPECT_EQ(dialog.GetRuntimeClass(), RUNTIME_CLASS(CDialog));
  EXPECT_EQ(control.GetRuntimeClass(), RUNTIME_CLASS(CStatic));
  EXPECT_EQ(Chain(dialog.GetRuntimeClass()),
            (std::vector<std::string>{"CDialog", "CWnd", "CCmdTarget", "CObject"}));
  EXPECT_EQ(Chain(RUNTIME_CLASS(CFileDialog)),
            (std::vector<std::string>{"CFileDialog", "CDialog", "CWnd", "CCmdTarget", "CObject"}));
  EXPECT_EQ(Chain(RUNTIME_CLASS(CWinApp)),
            (std::vector<std::string>{"CWinApp", "CCmdTarget", "CObject"}));
  EXPECT_EQ(Chain(RUNTIME_CLASS(CFont)), (std::vector<std::string>{"CFont", "CGdiObject", "CObject"}));
  EXPECT_EQ(Chain(RUNTIME_CLASS(CPaintDC)), (std::vector<std::string>{"CPaintDC", "CDC", "CObject"}));
  EXPECT_TRUE(dialog.IsKindOf(RUNTIME_CLASS(CWnd)));
  EXPECT_FALSE(dialog.IsKindOf(RUNTIME_CLASS(CStatic)));
  EXPECT_TRUE(control.IsKindOf(RUNTIME_CLASS(CObject)));
}

}  // namespace
