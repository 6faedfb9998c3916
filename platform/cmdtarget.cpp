// Run-time class records and the message maps of command targets.
#include "platform/internal.h"

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
  for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass) {
    if (c == pBaseClass) return TRUE;
  }
  return FALSE;
}

CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), nullptr};

CRuntimeClass* CObject::GetRuntimeClass() const { return &CObject::classCObject; }

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const {
  return GetRuntimeClass()->IsDerivedFrom(pClass);
}

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const platform::MessageMap* CCmdTarget::GetThisMessageMap() {
  static constexpr platform::MessageMapEntry kEntries[] = {{0, 0, 0, 0, nullptr}};
  static constexpr platform::MessageMap kMap = {nullptr, kEntries};
  return &kMap;
}

const platform::MessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

namespace platform {

// The first row for the message, searching the class's own map and then each base's in turn.
// Command rows match on notification code and id; other rows on the message alone.
const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message, UINT code,
                                        UINT id) {
  for (; map != nullptr; map = map->base != nullptr ? map->base() : nullptr) {
    for (const MessageMapEntry* entry = map->entries; entry->thunk != nullptr; ++entry) {
      if (entry->message != message) continue;
      if (message != WM_COMMAND) return entry;
      if (entry->code == code && id >= entry->id && id <= entry->lastId) return entry;
    }
  }
  return nullptr;
}

}  // namespace platform

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode) {
  const platform::MessageMapEntry* entry = platform::FindMessageEntry(
      GetMessageMap(), WM_COMMAND, static_cast<UINT>(nCode), nID);
  if (entry == nullptr) return FALSE;
  entry->thunk(this, 0, 0);
  return TRUE;
}
