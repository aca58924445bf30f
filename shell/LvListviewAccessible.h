// The list view as accessibility clients see it: one object for the control
// (the root), one per group, item and column and one for the header. The
// tree: the root's children are the groups and then the header ("LvHeader");
// a group's children are its items, the header's its columns. Child
// identifiers: 0 is the object itself, 1..n its children in list order; any
// integer variant is read as a 64-bit integer, any other kind is refused
// with E_INVALIDARG.
//
// Each object keeps a link to what it speaks for, not owned. The model cuts
// the link when that dies (Detach); from then on the object answers without
// touching anything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/oleacc.h"
#include "platform/rtl/object.h"
#include "shell/LvOwner.h"

extern const win::IID IID_IListAccessibleLink;

struct IListAccessibleLink : win::IUnknown {
  virtual void Detach() = 0;

protected:
  ~IListAccessibleLink() = default;
};

using TLvItemArray = std::vector<TLvItem*>;

// The root, linked to the owner; the base of the other four.
class TLvAccessibleManager : public TObject, public win::TAccessibleObject<win::IEnumVARIANT, IListAccessibleLink> {
  DX_CLASS(TLvAccessibleManager, TObject)
public:
  explicit TLvAccessibleManager(TLvOwnerListview* owner);
  ~TLvAccessibleManager() override;

  win::HRESULT get_accParent(win::IDispatch** parent) override;
  win::HRESULT get_accChildCount(int32_t* count) override;
  win::HRESULT get_accChild(win::VARIANT child, win::IDispatch** out) override;
  win::HRESULT get_accName(win::VARIANT child, std::string* name) override;
  win::HRESULT get_accValue(win::VARIANT child, std::string* value) override;
  win::HRESULT get_accDescription(win::VARIANT child, std::string* text) override;
  win::HRESULT get_accRole(win::VARIANT child, win::VARIANT* role) override;
  win::HRESULT get_accState(win::VARIANT child, win::VARIANT* state) override;
  win::HRESULT get_accHelp(win::VARIANT child, std::string* help) override;
  win::HRESULT get_accHelpTopic(std::string* file, win::VARIANT child, int32_t* topic) override;
  win::HRESULT get_accKeyboardShortcut(win::VARIANT child, std::string* shortcut) final;
  win::HRESULT get_accFocus(win::VARIANT* child) override;
  win::HRESULT get_accSelection(win::VARIANT* children) override;
  win::HRESULT get_accDefaultAction(win::VARIANT child, std::string* action) override;
  win::HRESULT accSelect(int32_t flags, win::VARIANT child) override;
  win::HRESULT accLocation(int32_t* left, int32_t* top, int32_t* width, int32_t* height, win::VARIANT child) override;
  win::HRESULT accNavigate(int32_t direction, win::VARIANT start, win::VARIANT* end) override;
  win::HRESULT accHitTest(int32_t x, int32_t y, win::VARIANT* child) override;
  win::HRESULT accDoDefaultAction(win::VARIANT child) override;
  win::HRESULT put_accName(win::VARIANT child, const std::string& name) override;
  win::HRESULT put_accValue(win::VARIANT child, const std::string& value) override;

  void Detach() override { linked_ = nullptr; }
  bool Detached() const { return linked_ == nullptr; }

  win::HRESULT Next(uint32_t count, win::VARIANT* items, uint32_t* fetched) override;
  win::HRESULT Skip(uint32_t count) override;
  win::HRESULT Reset() override;
  win::HRESULT Clone(win::IEnumVARIANT** out) override;

  int32_t Position() const { return position_; }

protected:
  // IEnumVARIANT and the link.
  win::HRESULT QueryExtra(win::REFIID iid, void** out) override;
  // For the descendants: the element they speak for.
  explicit TLvAccessibleManager(TObject* element);
  // Raises EAssertionFailed with the class's text when the link is not of
  // the class's kind. Constructors call it once the object is whole.
  virtual void ValidateOwner();
  TLvOwnerListview* Owner() const { return static_cast<TLvOwnerListview*>(linked_); }
  // The child a variant names (k), for a member that needs the link:
  // DISP_E_MEMBERNOTFOUND when detached, E_INVALIDARG for a variant without an integer.
  win::HRESULT LinkedChild(const win::VARIANT& child, int64_t& k) const;

  void* linked_;
  int32_t position_ = 0;
};

class TLvGroupAccessibleManager : public TLvAccessibleManager {
  DX_CLASS(TLvGroupAccessibleManager, TLvAccessibleManager)
public:
  explicit TLvGroupAccessibleManager(TObject* group);
  TLvGroup* Group() const { return static_cast<TLvGroup*>(linked_); }

  win::HRESULT get_accParent(win::IDispatch** parent) override;
  win::HRESULT get_accChildCount(int32_t* count) override;
  win::HRESULT get_accName(win::VARIANT child, std::string* name) override;
  win::HRESULT get_accRole(win::VARIANT child, win::VARIANT* role) override;
  win::HRESULT get_accState(win::VARIANT child, win::VARIANT* state) override;
  win::HRESULT get_accFocus(win::VARIANT* child) override;
  win::HRESULT get_accSelection(win::VARIANT* children) override;
  win::HRESULT accLocation(int32_t* left, int32_t* top, int32_t* width, int32_t* height, win::VARIANT child) override;
  win::HRESULT accHitTest(int32_t x, int32_t y, win::VARIANT* child) override;
  win::HRESULT Next(uint32_t count, win::VARIANT* items, uint32_t* fetched) override;

protected:
  void ValidateOwner() override;
};

class TLvHeaderAccessibleManager : public TLvAccessibleManager {
  DX_CLASS(TLvHeaderAccessibleManager, TLvAccessibleManager)
public:
  explicit TLvHeaderAccessibleManager(TObject* header);
  TLvHeader* Header() const { return static_cast<TLvHeader*>(linked_); }

  win::HRESULT get_accParent(win::IDispatch** parent) override;
  win::HRESULT get_accChildCount(int32_t* count) override;
  win::HRESULT get_accName(win::VARIANT child, std::string* name) override;
  win::HRESULT get_accRole(win::VARIANT child, win::VARIANT* role) override;
  win::HRESULT get_accState(win::VARIANT child, win::VARIANT* state) override;
  win::HRESULT get_accFocus(win::VARIANT* child) override;
  win::HRESULT get_accSelection(win::VARIANT* children) override;
  win::HRESULT accLocation(int32_t* left, int32_t* top, int32_t* width, int32_t* height, win::VARIANT child) override;
  win::HRESULT accHitTest(int32_t x, int32_t y, win::VARIANT* child) override;
  win::HRESULT Next(uint32_t count, win::VARIANT* items, uint32_t* fetched) override;

protected:
  void ValidateOwner() override;
};

// An object without children: items and columns.
class TLvLeafAccessibleManager : public TLvAccessibleManager {
  DX_CLASS(TLvLeafAccessibleManager, TLvAccessibleManager)
public:
  win::HRESULT get_accChildCount(int32_t* count) override;
  win::HRESULT Next(uint32_t count, win::VARIANT* items, uint32_t* fetched) override;
  win::HRESULT Skip(uint32_t count) override;
  win::HRESULT Reset() override;
  win::HRESULT Clone(win::IEnumVARIANT** out) override;

protected:
  using TLvAccessibleManager::TLvAccessibleManager;
};

class TLvItemAccessibleManager : public TLvLeafAccessibleManager {
  DX_CLASS(TLvItemAccessibleManager, TLvLeafAccessibleManager)
public:
  explicit TLvItemAccessibleManager(TObject* item);
  TLvItem* Item() const { return static_cast<TLvItem*>(linked_); }

  win::HRESULT get_accParent(win::IDispatch** parent) override;
  win::HRESULT get_accName(win::VARIANT child, std::string* name) override;
  win::HRESULT get_accRole(win::VARIANT child, win::VARIANT* role) override;
  win::HRESULT get_accState(win::VARIANT child, win::VARIANT* state) override;
  win::HRESULT get_accFocus(win::VARIANT* child) override;
  win::HRESULT get_accSelection(win::VARIANT* children) override;
  win::HRESULT accLocation(int32_t* left, int32_t* top, int32_t* width, int32_t* height, win::VARIANT child) override;
  win::HRESULT accHitTest(int32_t x, int32_t y, win::VARIANT* child) override;
  win::HRESULT put_accName(win::VARIANT child, const std::string& name) override;

protected:
  void ValidateOwner() override;
};

// The column's accessible object. It answers every member that the header's
// object would give it, so it stands on the leaf base.
class TLvColumnAccessibleManager : public TLvLeafAccessibleManager {
  DX_CLASS(TLvColumnAccessibleManager, TLvLeafAccessibleManager)
public:
  explicit TLvColumnAccessibleManager(TObject* column);
  TLvColumn* Column() const { return static_cast<TLvColumn*>(linked_); }

  win::HRESULT get_accParent(win::IDispatch** parent) override;
  win::HRESULT get_accName(win::VARIANT child, std::string* name) override;
  win::HRESULT get_accRole(win::VARIANT child, win::VARIANT* role) override;
  win::HRESULT get_accState(win::VARIANT child, win::VARIANT* state) override;
  win::HRESULT get_accFocus(win::VARIANT* child) override;
  win::HRESULT get_accSelection(win::VARIANT* children) override;
  win::HRESULT accLocation(int32_t* left, int32_t* top, int32_t* width, int32_t* height, win::VARIANT child) override;
  win::HRESULT accHitTest(int32_t x, int32_t y, win::VARIANT* child) override;

protected:
  void ValidateOwner() override;
};

// An enumerator over a fixed array of items, handing out their accessible objects.
class TLvAccessibleEnumVariantArray : public win::TComObject<win::IEnumVARIANT> {
public:
  explicit TLvAccessibleEnumVariantArray(TLvItemArray items) : items_(std::move(items)) {}
  win::HRESULT QueryInterface(win::REFIID iid, void** out) override;
  win::HRESULT Next(uint32_t count, win::VARIANT* items, uint32_t* fetched) override;
  win::HRESULT Skip(uint32_t count) override;
  win::HRESULT Reset() override;
  win::HRESULT Clone(win::IEnumVARIANT** out) override;

private:
  TLvItemArray items_;
  int32_t position_ = 0;
};

// The item's, group's or column's accessible object, made on first use
// unless the owner has accessibility off or is being designed; null then.
win::IAccessible* LvElementAccessible(TLvCollectionItem* element);
// The header's accessible object, made on first use on the same terms.
win::IAccessible* LvHeaderAccessible(TLvHeader* header);
// Cuts the link of an accessible object and lets it go.
void LvDetachAccessible(win::TComPtr<win::IUnknown>& object);
