/*
 * Keeps rich hints as data: a repository holds a collection of tips, each tip owns three bands,
 * and a band asks the repository for its font through the collection its tip is in. The repository
 * returns the stored font of a band type marked as assigned, and otherwise refills one shared font
 * from the screen's hint font. Changing a stored font sets its mark, except during loading, when
 * the set read from the form decides. dxBarScreenTipsRegister declares what is streamed and has to
 * run before forms with these components are read.
 */
#include "ui/bars/windows/dxBarScreenTip.h"

#include <mutex>

#include "platform/classes/typinfo.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/platformtexts.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"
#include "ui/bars/manager/dxBarRoutines.h"

namespace {

// The values also index the three slots of bands_ and fonts_, so a new band type needs an entry
// here, in the set below and in both array sizes.
constexpr TdxBarScreenTipBandType kBandTypes[] = {stbHeader, stbDescription, stbFooter};
constexpr TdxScreenTipRepositoryFonts kAllBandTypes{stbHeader, stbDescription, stbFooter};

// The screen's hint font as a band of ABandType shows it. Every field is
// copied, so what an earlier band type left in AFont is gone.
void MakeBandFont(TFont* AFont, TdxBarScreenTipBandType ABandType) {
  if (Screen) {
    // The colour and bold steps below must follow this copy, which would overwrite them.
    AFont->Assign(Screen->HintFont());
  } else {
    // Without a Screen, a newly made font is the source, so AFont is still reset in full.
    TFont plain;
    AFont->Assign(&plain);
  }
  AFont->SetColor(dxScreenTipFontColor);
  // Bold is added to the style already there: an italic hint font gives a bold italic header and
  // footer, and a plain italic description.
  if (ABandType != stbDescription) {
    TFontStyles style = AFont->Style();
    style.Include(fsBold);
    AFont->SetStyle(style);
  }
}

}  // namespace

// ---------------------------------------------------------------- bands

TdxBarCustomScreenTipBand::TdxBarCustomScreenTipBand(TdxBarScreenTipBandType ABandType)
    : bandType_(ABandType), glyph_(std::make_unique<TBitmap>()) {
  glyph_->SetTransparent(true);
}

TdxBarCustomScreenTipBand::~TdxBarCustomScreenTipBand() = default;

void TdxBarCustomScreenTipBand::Assign(TPersistent* Source) {
  // A null Source fails the cast as well and takes the inherited path.
  auto* source = dynamic_cast<TdxBarCustomScreenTipBand*>(Source);
  if (!source) {
    TPersistent::Assign(Source);
    return;
  }
  // The setters report separately. Copying a band with equal text and alignment still raises
  // OnChange once, for the picture; if all three differ it is raised three times.
  SetText(source->Text());
  SetTextAlign(source->TextAlign());
  SetGlyph(source->Glyph());
}

void TdxBarCustomScreenTipBand::SetGlyph(TBitmap* Value) {
  glyph_->Assign(Value);
  Changed();
}

void TdxBarCustomScreenTipBand::SetText(const std::string& Value) {
  if (text_ == Value) return;
  text_ = Value;
  Changed();
}

void TdxBarCustomScreenTipBand::SetTextAlign(TdxBarScreenTipBandTextAlign Value) {
  if (textAlign_ == Value) return;
  textAlign_ = Value;
  Changed();
}

void TdxBarCustomScreenTipBand::Changed() {
  if (OnChange) OnChange(this);
}

TFont* TdxBarScreenTipBand::GetFont() {
  // Looked up on each call, so a tip moved to another repository takes its fonts from there.
  TdxBarScreenTipCollection* collection = screenTip_->GetCollection();
  return collection ? collection->Repository()->GetFont(BandType()) : nullptr;
}

TFont* TdxBarScreenTipFooterBand::GetFont() { return repository_->GetFont(stbFooter); }

// ---------------------------------------------------------------- tip

TdxBarScreenTip::TdxBarScreenTip(TComponent* AOwner) : TcxComponentCollectionItem(AOwner) {
  for (TdxBarScreenTipBandType t : kBandTypes) bands_[t] = std::make_unique<TdxBarScreenTipBand>(this, t);
}

TdxBarScreenTip::~TdxBarScreenTip() {
  for (auto& band : bands_) band.reset();
}

void TdxBarScreenTip::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TdxBarScreenTip*>(Source);
  if (!source) {
    TcxComponentCollectionItem::Assign(Source);
    return;
  }
  // The name is not copied. If a tip TipA with the header "TipA" is assigned to TipB, TipB shows
  // "TipA", and renaming it to TipC leaves that header alone because it does not equal the old
  // name.
  SetHeader(source->Header());
  SetDescription(source->Description());
  SetFooter(source->Footer());
  useHintAsHeader_ = source->useHintAsHeader_;
  useStandardFooter_ = source->useStandardFooter_;
  width_ = source->width_;
}

// A header that equals the name is taken to be the name and follows a rename;
// one the user edited stays. A tip without a name yet keeps its header (a new
// tip's empty header does not take the first name). Nothing follows while a
// form is read: the header read with it is the one to keep.
void TdxBarScreenTip::SetName(const std::string& NewName) {
  auto* ownerControl = dynamic_cast<TControl*>(Owner());
  // Worked out before the inherited call, which replaces the name compared here. Renaming Tip1 to
  // Tip2 turns the header "Tip1" into "Tip2", while a header "Save" stays. The owner is tested
  // too, as it may still be loading when the tip is not.
  const bool headerFollows = !Loading() && !Name().empty() && Header()->Text() == Name() &&
                             !(ownerControl && ownerControl->Loading());
  TcxComponentCollectionItem::SetName(NewName);
  if (headerFollows) Header()->SetText(NewName);
}

std::string TdxBarScreenTip::GetDisplayName() { return Name() + " - '" + Header()->Text() + "'"; }

TcxComponentCollection* TdxBarScreenTip::CollectionForParent(TComponent* AParent) {
  auto* repository = dynamic_cast<TdxBarScreenTipRepository*>(AParent);
  // A null parent ends here as well, since the cast of null gives null.
  if (!repository) throw EInvalidCast(PlatformText(platformtext::SInvalidCast));
  return repository->Items();
}

TdxBarScreenTipCollection* TdxBarScreenTip::GetCollection() {
  return dynamic_cast<TdxBarScreenTipCollection*>(Collection());
}

int32_t TdxBarScreenTip::GetTipWidth() {
  // A width set by the user is returned as it is, without scaling. The default is scaled from 96
  // dots per inch: a tip without a picture is 210 wide there and 315 at 144.
  if (width_ != 0) return width_;
  return ScaleToScreenDpi(Description()->Glyph()->Empty() ? dxScreenTipWidthWithoutPicture
                                                         : dxScreenTipWidthWithPicture,
                          96);
}

// ---------------------------------------------------------------- collection

TdxBarScreenTipCollection::TdxBarScreenTipCollection(TdxBarScreenTipRepository* ARepository)
    : TcxComponentCollection(ARepository, TdxBarScreenTip::StaticClass()), repository_(ARepository) {}

TdxBarScreenTip* TdxBarScreenTipCollection::Items(int32_t Index) const {
  // The cast relies on the constructor, which gives TdxBarScreenTip as the item class.
  return static_cast<TdxBarScreenTip*>(TcxComponentCollection::Items(Index));
}

void TdxBarScreenTipCollection::AssignItemName(TcxComponentCollectionItem* AItem) {
  std::string name;
  MakeUniqueComponentName(repository_->Owner(), repository_, AItem, name, "", "TdxBar");
  // Goes through TdxBarScreenTip::SetName, so a tip that had no name keeps its header, empty or
  // not.
  AItem->SetName(name);
}

// ---------------------------------------------------------------- repository

TdxBarScreenTipRepository::TdxBarScreenTipRepository(TComponent* AOwner)
    : TComponent(AOwner), systemFont_(std::make_unique<TFont>()) {
  for (TdxBarScreenTipBandType t : kBandTypes) {
    fonts_[t] = std::make_unique<TFont>();
    // Filled before OnChange is attached. In the other order, FontChanged could mark these
    // starting fonts as set by the user.
    MakeBandFont(fonts_[t].get(), t);
    fonts_[t]->OnChange = [this](TObject* Sender) { FontChanged(Sender); };
  }
  standardFooter_ = std::make_unique<TdxBarScreenTipFooterBand>(this);
  items_ = CreateItems();
}

TdxBarScreenTipRepository::~TdxBarScreenTipRepository() {
  // The tips go first: their bands ask this repository for fonts.
  items_.reset();
  standardFooter_.reset();
  for (auto& font : fonts_) font.reset();
  systemFont_.reset();
}

std::unique_ptr<TdxBarScreenTipCollection> TdxBarScreenTipRepository::CreateItems() {
  return std::make_unique<TdxBarScreenTipCollection>(this);
}

void TdxBarScreenTipRepository::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TdxBarScreenTipRepository*>(Source);
  if (!source) {
    TComponent::Assign(Source);
    return;
  }
  // The copies go into this repository's own objects, so pointers to its fonts and standard footer
  // stay valid.
  SetItems(source->Items());
  SetStandardFooter(source->StandardFooter());
  SetDescriptionFont(source->DescriptionFont());
  SetFooterFont(source->FooterFont());
  SetHeaderFont(source->HeaderFont());
  // Copying the fonts marked them all; the source's set is the one that counts.
  SetAssignedFonts(source->AssignedFonts());
  SetShowDescription(source->ShowDescription());
}

void TdxBarScreenTipRepository::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  for (int32_t i = 0; i < items_->Count(); ++i) {
    TdxBarScreenTip* tip = items_->Items(i);
    // A tip in the collection that belongs to another owner is left out, so it is not written as
    // part of Root.
    if (tip->Owner() == Root) Proc(tip);
  }
}

void TdxBarScreenTipRepository::SetAssignedFonts(TdxScreenTipRepositoryFonts Value) {
  // The product of two sets is their intersection. Clearing a mark does not touch the stored font,
  // which is used again once the mark returns.
  assignedFonts_ = Value * kAllBandTypes;
}

TFont* TdxBarScreenTipRepository::GetFont(TdxBarScreenTipBandType ABandType) {
  if (assignedFonts_.Contains(ABandType)) return fonts_[ABandType].get();
  // With neither type assigned, asking for the header font and then the description font returns
  // the same object twice, and the second call has removed the bold. Changing this font marks
  // nothing, as it has no OnChange handler.
  MakeBandFont(systemFont_.get(), ABandType);
  return systemFont_.get();
}

void TdxBarScreenTipRepository::FontChanged(TObject* Sender) {
  // Fonts read from a form also raise OnChange. Marking them here would add to the AssignedFonts
  // value that was stored with them.
  if (Loading()) return;
  // The sender is matched by identity, so only the band type whose stored font changed gets the
  // mark.
  for (TdxBarScreenTipBandType t : kBandTypes)
    if (Sender == fonts_[t].get()) assignedFonts_.Include(t);
}

// ---------------------------------------------------------------- registration

void dxBarScreenTipsRegister() {
  static std::once_flag once;
  // Later calls return without doing anything; if the first one throws, the next call tries again.
  std::call_once(once, [] {
    DefineEnumType<TdxBarScreenTipBandTextAlign>("TdxBarScreenTipBandTextAlign", {"stbtaLeft", "stbtaRight"});
    // The set type is built on this enum's type info, so the enum has to be defined first. The
    // names stand in the order of the enum's values.
    PTypeInfo bandType =
        DefineEnumType<TdxBarScreenTipBandType>("TdxBarScreenTipBandType", {"stbHeader", "stbDescription", "stbFooter"});
    PTypeInfo fonts = DefineSetType("TdxScreenTipRepositoryFonts", bandType);

    using B = TdxBarCustomScreenTipBand;
    // The last argument is the default and must equal the field's initial value. A property at its
    // default is not written, so a mismatch would bring back a different value on reading.
    Published<B>()
        .Obj("Glyph", &B::Glyph, &B::SetGlyph)
        .Str("Text", &B::Text, &B::SetText)
        .Enum("TextAlign", &B::TextAlign, &B::SetTextAlign, stbtaRight);

    using T = TdxBarScreenTip;
    Published<T>()
        .Obj("Header", &T::Header, &T::SetHeader)
        .Obj("Description", &T::Description, &T::SetDescription)
        .Obj("Footer", &T::Footer, &T::SetFooter)
        .Bool("UseHintAsHeader", &T::UseHintAsHeader, &T::SetUseHintAsHeader, false)
        .Bool("UseStandardFooter", &T::UseStandardFooter, &T::SetUseStandardFooter, false)
        .Int("Width", &T::Width, &T::SetWidth, 0);

    using R = TdxBarScreenTipRepository;
    // Each Stored test applies to the font before it: a font is written only while its mark is
    // set. Unmarked fonts are left out and come from the hint font of the screen the program runs
    // on.
    Published<R>()
        .Set("AssignedFonts", &R::AssignedFonts, &R::SetAssignedFonts, fonts, 0)
        .Obj("HeaderFont", &R::HeaderFont, &R::SetHeaderFont)
        .Stored([](R& r) { return r.AssignedFonts().Contains(stbHeader); })
        .Obj("DescriptionFont", &R::DescriptionFont, &R::SetDescriptionFont)
        .Stored([](R& r) { return r.AssignedFonts().Contains(stbDescription); })
        .Obj("FooterFont", &R::FooterFont, &R::SetFooterFont)
        .Stored([](R& r) { return r.AssignedFonts().Contains(stbFooter); })
        .Obj("Items", &R::Items, &R::SetItems)
        .Bool("ShowDescription", &R::ShowDescription, &R::SetShowDescription, true)
        .Obj("StandardFooter", &R::StandardFooter, &R::SetStandardFooter);

    // The three the toolbar unit registers for streaming, and the repository
    // so that forms can hold it.
    for (TClass c : {TdxBarScreenTip::StaticClass(), TdxBarScreenTipBand::StaticClass(),
                     TdxBarScreenTipCollection::StaticClass(), TdxBarScreenTipRepository::StaticClass()})
      RegisterClass(c);
  });
}
