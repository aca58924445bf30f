// Screen tips: rich hints with a header, a description and a footer band,
// kept as named components in a repository on a form. The repository also
// holds the fonts of the three bands and one standard footer for all its tips.
//
// This is the data side only: items and caption buttons name a tip in their
// ScreenTip property, and the painters of this system build the hint view
// from the hint text alone, so no screen tip is drawn. The fonts and the tip
// width are kept for a hint view that draws them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/classes/component.h"
#include "platform/vcl/graphics.h"
#include "ui/lookandfeel/cxClasses.h"

enum TdxBarScreenTipBandType : uint8_t { stbHeader, stbDescription, stbFooter };
enum TdxBarScreenTipBandTextAlign : uint8_t { stbtaLeft, stbtaRight };
// The band types whose font the user has set.
using TdxScreenTipRepositoryFonts = TSmallSet<TdxBarScreenTipBandType>;

// The text colour of every band font.
inline constexpr TColor dxScreenTipFontColor = 0x004C4C4C;
// The width of a tip whose Width is 0, at 96 dots per inch.
inline constexpr int32_t dxScreenTipWidthWithPicture = 318;
inline constexpr int32_t dxScreenTipWidthWithoutPicture = 210;

class TdxBarScreenTip;
class TdxBarScreenTipCollection;
class TdxBarScreenTipRepository;

// One band: text, alignment and an optional picture.
class TdxBarCustomScreenTipBand : public TPersistent {
  DX_CLASS(TdxBarCustomScreenTipBand, TPersistent)
public:
  explicit TdxBarCustomScreenTipBand(TdxBarScreenTipBandType ABandType);
  ~TdxBarCustomScreenTipBand() override;
  TdxBarCustomScreenTipBand(const TdxBarCustomScreenTipBand&) = delete;
  TdxBarCustomScreenTipBand& operator=(const TdxBarCustomScreenTipBand&) = delete;

  // From any band: text, alignment, then picture, each through its setter.
  // Another class: EConvertError, nothing changed.
  void Assign(TPersistent* Source) override;

  TdxBarScreenTipBandType BandType() const { return bandType_; }
  TBitmap* Glyph() const { return glyph_.get(); }
  // Always calls Changed: a picture is not compared.
  void SetGlyph(TBitmap* Value);
  const std::string& Text() const { return text_; }
  void SetText(const std::string& Value);
  TdxBarScreenTipBandTextAlign TextAlign() const { return textAlign_; }
  void SetTextAlign(TdxBarScreenTipBandTextAlign Value);

  // The font the band is drawn with; the repository keeps it.
  virtual TFont* GetFont() = 0;

  TNotifyEvent OnChange;

protected:
  virtual void Changed();

private:
  const TdxBarScreenTipBandType bandType_;
  std::unique_ptr<TBitmap> glyph_;
  std::string text_;
  TdxBarScreenTipBandTextAlign textAlign_ = stbtaRight;
};

// A band of one tip.
class TdxBarScreenTipBand : public TdxBarCustomScreenTipBand {
  DX_CLASS(TdxBarScreenTipBand, TdxBarCustomScreenTipBand)
public:
  TdxBarScreenTipBand(TdxBarScreenTip* AScreenTip, TdxBarScreenTipBandType ABandType)
      : TdxBarCustomScreenTipBand(ABandType), screenTip_(AScreenTip) {}
  TdxBarScreenTip* ScreenTip() const { return screenTip_; }
  // Null while the tip is in no repository.
  TFont* GetFont() override;

private:
  TdxBarScreenTip* screenTip_;
};

// The standard footer a repository offers its tips.
class TdxBarScreenTipFooterBand : public TdxBarCustomScreenTipBand {
  DX_CLASS(TdxBarScreenTipFooterBand, TdxBarCustomScreenTipBand)
public:
  explicit TdxBarScreenTipFooterBand(TdxBarScreenTipRepository* ARepository)
      : TdxBarCustomScreenTipBand(stbFooter), repository_(ARepository) {}
  TdxBarScreenTipRepository* Repository() const { return repository_; }
  TFont* GetFont() override;

private:
  TdxBarScreenTipRepository* repository_;
};

class TdxBarScreenTip : public TcxComponentCollectionItem {
  DX_COMPONENT_CLASS(TdxBarScreenTip, TcxComponentCollectionItem)
public:
  explicit TdxBarScreenTip(TComponent* AOwner);
  ~TdxBarScreenTip() override;

  // From another tip: the three bands, then the flags and the width.
  // Another class: EConvertError, nothing changed.
  void Assign(TPersistent* Source) override;
  // A header that still equals the name follows it; see the .cpp.
  void SetName(const std::string& NewName) override;
  // "Name - 'Header text'".
  std::string GetDisplayName() override;

  TdxBarScreenTipBand* Header() const { return bands_[stbHeader].get(); }
  TdxBarScreenTipBand* Description() const { return bands_[stbDescription].get(); }
  TdxBarScreenTipBand* Footer() const { return bands_[stbFooter].get(); }
  TdxBarScreenTipBand* Bands(TdxBarScreenTipBandType AType) const { return bands_[AType].get(); }
  // Writing a band copies into this tip's own band.
  void SetHeader(TdxBarScreenTipBand* Value) { Header()->Assign(Value); }
  void SetDescription(TdxBarScreenTipBand* Value) { Description()->Assign(Value); }
  void SetFooter(TdxBarScreenTipBand* Value) { Footer()->Assign(Value); }

  bool UseHintAsHeader() const { return useHintAsHeader_; }
  void SetUseHintAsHeader(bool Value) { useHintAsHeader_ = Value; }
  bool UseStandardFooter() const { return useStandardFooter_; }
  void SetUseStandardFooter(bool Value) { useStandardFooter_ = Value; }
  // 0 means the default width; a negative width (a hand-edited form) is taken as 0.
  int32_t Width() const { return width_; }
  void SetWidth(int32_t Value) { width_ = Value < 0 ? 0 : Value; }

  // The repository's collection this tip is in, null when none.
  virtual TdxBarScreenTipCollection* GetCollection();
  // Width, or the default width at the screen's dots per inch.
  virtual int32_t GetTipWidth();

protected:
  // The Items of AParent; EInvalidCast when AParent is not a repository.
  TcxComponentCollection* CollectionForParent(TComponent* AParent) override;

private:
  std::array<std::unique_ptr<TdxBarScreenTipBand>, 3> bands_;
  bool useHintAsHeader_ = false;
  bool useStandardFooter_ = false;
  int32_t width_ = 0;
};

class TdxBarScreenTipCollection : public TcxComponentCollection {
  DX_CLASS(TdxBarScreenTipCollection, TcxComponentCollection)
public:
  explicit TdxBarScreenTipCollection(TdxBarScreenTipRepository* ARepository);
  TdxBarScreenTipRepository* Repository() const { return repository_; }
  // Bad index: EListError.
  TdxBarScreenTip* Items(int32_t Index) const;
  TdxBarScreenTip* Add() { return static_cast<TdxBarScreenTip*>(TcxComponentCollection::Add()); }

protected:
  // <repository name>ScreenTip<n>, the first n free among the owner's components.
  void AssignItemName(TcxComponentCollectionItem* AItem) override;

private:
  TdxBarScreenTipRepository* repository_;
};

class TdxBarScreenTipRepository : public TComponent {
  DX_COMPONENT_CLASS(TdxBarScreenTipRepository, TComponent)
public:
  explicit TdxBarScreenTipRepository(TComponent* AOwner);
  ~TdxBarScreenTipRepository() override;

  // From another repository: tips, standard footer, the fonts, then exactly
  // the source's assigned set and ShowDescription. Another class:
  // EConvertError, nothing changed.
  void Assign(TPersistent* Source) override;
  // The tips this repository holds that Root owns, in order.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

  TdxScreenTipRepositoryFonts AssignedFonts() const { return assignedFonts_; }
  // Bits beyond the three band types are dropped.
  void SetAssignedFonts(TdxScreenTipRepositoryFonts Value);
  // The stored font of a band type, whether assigned or not.
  TFont* Fonts(TdxBarScreenTipBandType AType) const { return fonts_[AType].get(); }
  TFont* HeaderFont() const { return Fonts(stbHeader); }
  TFont* DescriptionFont() const { return Fonts(stbDescription); }
  TFont* FooterFont() const { return Fonts(stbFooter); }
  // Writing a font copies into the stored one, which marks it assigned.
  void SetHeaderFont(TFont* Value) { HeaderFont()->Assign(Value); }
  void SetDescriptionFont(TFont* Value) { DescriptionFont()->Assign(Value); }
  void SetFooterFont(TFont* Value) { FooterFont()->Assign(Value); }

  TdxBarScreenTipCollection* Items() const { return items_.get(); }
  void SetItems(TdxBarScreenTipCollection* Value) { items_->Assign(Value); }
  bool ShowDescription() const { return showDescription_; }
  void SetShowDescription(bool Value) { showDescription_ = Value; }
  TdxBarScreenTipFooterBand* StandardFooter() const { return standardFooter_.get(); }
  void SetStandardFooter(TdxBarScreenTipFooterBand* Value) { standardFooter_->Assign(Value); }

  // The assigned font of ABandType, else the one system font made afresh from
  // the screen's hint font for ABandType: valid until the next request.
  virtual TFont* GetFont(TdxBarScreenTipBandType ABandType);

protected:
  // Called from the constructor, so an override is not reached there.
  virtual std::unique_ptr<TdxBarScreenTipCollection> CreateItems();

private:
  // A change of a band font after loading marks that font as the user's.
  void FontChanged(TObject* Sender);

  TdxScreenTipRepositoryFonts assignedFonts_;
  std::array<std::unique_ptr<TFont>, 3> fonts_;
  std::unique_ptr<TdxBarScreenTipCollection> items_;
  bool showDescription_ = true;
  std::unique_ptr<TdxBarScreenTipFooterBand> standardFooter_;
  std::unique_ptr<TFont> systemFont_;
};

// Declares the published properties and registers the screen-tip classes for
// streaming; the toolbar unit's start-up calls it.
void dxBarScreenTipsRegister();
