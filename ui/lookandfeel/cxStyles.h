// Named appearance settings: a style holds a bitmap, a colour, a font and a
// text colour, each marked as assigned or not, and tells the lists that use
// it (its users) when a value changes or when it goes away.
#pragma once
#include <cstdint>
#include <string>
#include <memory>
#include <vector>

#include "platform/classes/component.h"
#include "platform/rtl/types.h"
#include "ui/lookandfeel/cxClasses.h"
#include "ui/lookandfeel/cxStylesUnit.h"

class TBitmap;
class TFont;
class TList;
class TcxCustomStyle;
class TcxCustomStyleSheet;
class TcxStyleRepository;

// Bits of TcxStyle::AssignedValues.
enum TcxStyleValue : uint8_t { svBitmap = 0, svColor = 1, svFont = 2, svTextColor = 3 };
using TcxStyleValues = uint8_t;
constexpr TcxStyleValues StyleValueBit(TcxStyleValue AValue) { return TcxStyleValues(1u << AValue); }

// What a style asks of the lists that use it.
class IcxStyleUser {
public:
  virtual ~IcxStyleUser() = default;
  virtual void StyleValuesChanged(TcxCustomStyle* Sender) = 0;
  // The user detaches itself here.
  virtual void StyleDestroying(TcxCustomStyle* Sender) = 0;
};

// A style's values as an element draws with them: each one the style's when
// assigned there, else none (nil, clDefault).
struct TcxStyleViewParams {
  TBitmap* Bitmap = nullptr;
  TColor Color = clDefault;
  TFont* Font = nullptr;
  TColor TextColor = clDefault;
};

class TcxCustomStyle : public TComponent {
  DX_COMPONENT_CLASS(TcxCustomStyle, TComponent)
public:
  explicit TcxCustomStyle(TComponent* AOwner) : TComponent(AOwner) {}
  // Every user hears StyleDestroying, last first, while any remain; then the
  // style leaves its repository.
  ~TcxCustomStyle() override;

  TcxStyleRepository* StyleRepository() const { return styleRepository_; }
  // The old repository forgets the style, the new one lists it.
  void SetStyleRepository(TcxStyleRepository* Value);
  bool HasParent() override { return styleRepository_ != nullptr; }
  TComponent* GetParentComponent() override;
  // Ignored while loading: ReadState takes the reader's parent then.
  void SetParentComponent(TComponent* Value) override;
  void ReadState(TReader* Reader) override;

  // Every user, last first.
  virtual void NotifyUsers();
  // Listed once.
  virtual void AttachUser(IcxStyleUser* AUser);
  virtual void DetachUser(IcxStyleUser* AUser);
  virtual void ResetStyle() {}
  int32_t UserCount() const { return int32_t(users_.size()); }

protected:
  // Run first by the destructor of the most derived style, while its values still exist.
  void DetachUsers();

private:
  std::vector<IcxStyleUser*> users_;  // not owned
  TcxStyleRepository* styleRepository_ = nullptr;
};

class TcxStyle : public TcxCustomStyle {
  DX_COMPONENT_CLASS(TcxStyle, TcxCustomStyle)
public:
  explicit TcxStyle(TComponent* AOwner);
  ~TcxStyle() override;

  TcxStyleValues AssignedValues() const { return assignedValues_; }
  void SetAssignedValues(TcxStyleValues Value);
  bool IsAssigned(TcxStyleValue AValue) const { return (assignedValues_ & StyleValueBit(AValue)) != 0; }
  TBitmap* Bitmap() const { return bitmap_.get(); }
  // Copies into the owned bitmap; svBitmap follows whether it is empty.
  void SetBitmap(TBitmap* Value);
  TColor Color() const { return color_; }
  // clDefault clears svColor, any other value sets it.
  void SetColor(TColor Value);
  TFont* Font() const { return font_.get(); }
  // Copies into the owned font and sets svFont.
  void SetFont(TFont* Value);
  TColor TextColor() const { return textColor_; }
  void SetTextColor(TColor Value);

  // Adds the assigned values to AParams; nothing for a null style.
  static void ApplyTo(const TcxStyle* AStyle, TcxStyleViewParams& AParams);

  // From a TcxStyle: the four values, then its AssignedValues over the bits they set.
  void Assign(TPersistent* Source) override;
  // Nothing assigned, no bitmap, both colours clDefault; the font keeps its values.
  void ResetStyle() override;
  // Inherited; then, in a repository, the font height becomes its ScaleValue.
  void ReadState(TReader* Reader) override;

private:
  void SetBit(TcxStyleValue AValue, bool AOn);

  TcxStyleValues assignedValues_ = 0;
  std::unique_ptr<TBitmap> bitmap_;
  TColor color_ = clDefault;
  std::unique_ptr<TFont> font_;
  TColor textColor_ = clDefault;
};

// A control's styles for its elements, each entry an element index and the
// style it uses, with a style sheet as fallback. Entries come from descendants.
class TcxCustomStyles : public TcxInterfacedPersistent, public IcxStyleUser {
  DX_CLASS_WITH_FACTORY(TcxCustomStyles, TcxInterfacedPersistent, [](TObject* owner) -> TObject* {
    return new TcxCustomStyles(dynamic_cast<TPersistent*>(owner));
  })
public:
  struct TEntry {
    int32_t Index;
    TcxCustomStyle* Style;
  };

  explicit TcxCustomStyles(TPersistent* AOwner);
  ~TcxCustomStyles() override;
  TcxCustomStyles(const TcxCustomStyles&) = delete;
  TcxCustomStyles& operator=(const TcxCustomStyles&) = delete;

  int32_t Count() const { return int32_t(items_.size()); }
  const TEntry& Entries(int32_t i) const { return items_[size_t(i)]; }
  // Puts a style at an element index (replacing what was there); nil removes it.
  void SetValue(int32_t Index, TcxCustomStyle* Value);
  TcxCustomStyle* GetValue(int32_t Index) const;
  // Removes entry i and reports its element index.
  void Delete(int32_t i);

  void StyleValuesChanged(TcxCustomStyle* Sender) override;
  void StyleDestroying(TcxCustomStyle* Sender) override;

  // Only the style sheet is copied.
  void Assign(TPersistent* Source) override;
  TcxCustomStyleSheet* StyleSheet() const { return styleSheet_; }
  // Refused silently: a sheet of another list class, the list's own sheet, or
  // one whose chain reaches the list's own sheet.
  void SetStyleSheet(TcxCustomStyleSheet* Value);
  TcxCustomStyleSheet* OwnerStyleSheet() const { return ownerStyleSheet_; }

protected:
  virtual void ValuesChanged(int32_t Index);
  virtual void ReportChange(int32_t Index);

private:
  friend class TcxCustomStyleSheet;
  bool AcceptsSheet(TcxCustomStyleSheet* Value) const;
  // The element indexes of sheet's list and of its chain, each once.
  static void CollectIndexes(TcxCustomStyleSheet* sheet, std::vector<int32_t>& indexes);

  bool destroying_ = false;
  std::vector<TEntry> items_;
  TcxCustomStyleSheet* ownerStyleSheet_ = nullptr;
  TcxCustomStyleSheet* styleSheet_ = nullptr;
};

// A named bundle of styles that several controls share; sheets chain through
// their own list's sheet.
class TcxCustomStyleSheet : public TcxComponent {
  DX_COMPONENT_CLASS(TcxCustomStyleSheet, TcxComponent)
public:
  // styleListClass: the class of Styles, made with this sheet as owner.
  explicit TcxCustomStyleSheet(TComponent* AOwner, TClass styleListClass = TcxCustomStyles::StaticClass());
  ~TcxCustomStyleSheet() override;

  bool BuiltIn() const { return builtIn_; }
  // The stored caption, or the Name when none is stored.
  std::string Caption() const;
  // The value equal to the Name ignoring case stores an empty caption.
  void SetCaption(const std::string& Value);
  const std::string& StoredCaption() const { return caption_; }
  TcxCustomStyles* Styles() const { return styles_.get(); }
  TClass GetStyleListClass() const { return styleListClass_; }
  int32_t UserCount() const { return int32_t(users_.size()); }

  TcxStyleRepository* StyleRepository() const { return styleRepository_; }
  void SetStyleRepository(TcxStyleRepository* Value);
  bool HasParent() override { return styleRepository_ != nullptr; }
  TComponent* GetParentComponent() override;
  void SetParentComponent(TComponent* Value) override;
  void ReadState(TReader* Reader) override;
  void DefineProperties(TFiler* Filer) override;
  void Assign(TPersistent* Source) override;

protected:
  void ListFakeLinkComponents(TList* List) override;

private:
  friend class TcxCustomStyles;
  // Every user list reports the index, then the design-time links follow.
  void Changed(int32_t Index);
  void AddUser(TcxCustomStyles* User);
  void RemoveUser(TcxCustomStyles* User);

  bool builtIn_ = false;
  std::string caption_;
  TcxStyleRepository* styleRepository_ = nullptr;
  TClass styleListClass_;
  std::unique_ptr<TcxCustomStyles> styles_;
  std::vector<TcxCustomStyles*> users_;  // not owned
};

// Owns the styles and style sheets put into it and writes them as its children.
class TcxStyleRepository : public TComponent {
  DX_COMPONENT_CLASS(TcxStyleRepository, TComponent)
public:
  explicit TcxStyleRepository(TComponent* AOwner) : TComponent(AOwner) {}
  ~TcxStyleRepository() override;

  int32_t StyleCount() const { return int32_t(styles_.size()); }
  TcxCustomStyle* Styles(int32_t i) const { return styles_[size_t(i)]; }
  int32_t StyleSheetCount() const { return int32_t(styleSheets_.size()); }
  TcxCustomStyleSheet* StyleSheets(int32_t i) const { return styleSheets_[size_t(i)]; }
  bool Scalable() const { return scalable_; }
  void SetScalable(bool Value) { scalable_ = Value; }
  // As read from the stored description; 0 when none was read.
  int32_t PixelsPerInch() const { return pixelsPerInch_; }

  // StyleClass and SheetClass must derive from TcxCustomStyle and
  // TcxCustomStyleSheet; the new object is owned by Owner.
  virtual TcxCustomStyle* NewStyle(TClass StyleClass) { return NewStyleEx(StyleClass, this); }
  virtual TcxCustomStyle* NewStyleEx(TClass StyleClass, TComponent* Owner);
  virtual TcxCustomStyleSheet* NewStyleSheet(TClass SheetClass) { return NewStyleSheetEx(SheetClass, this); }
  virtual TcxCustomStyleSheet* NewStyleSheetEx(TClass SheetClass, TComponent* Owner);

  // Styles owned by Root first, then sheets owned by Root.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  void DefineProperties(TFiler* Filer) override;
  // Rescaled from the stored resolution to the screen's when Scalable.
  int32_t ScaleValue(int32_t Value) const;

private:
  friend class TcxCustomStyle;
  friend class TcxCustomStyleSheet;

  std::vector<TcxCustomStyle*> styles_;
  std::vector<TcxCustomStyleSheet*> styleSheets_;
  bool scalable_ = false;
  int32_t pixelsPerInch_ = 0;
};
