// Screen tips as data: the repository's band fonts and their assigned set,
// copying, band change notices, the tip width at several screen resolutions,
// tip names and headers, streaming through a form description, and what
// happens to references when tips or repositories are freed.
#include "ui/bars/windows/dxBarScreenTip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "platform/classes/filer.h"
#include "platform/classes/typinfo.h"
#include "platform/rtl/exceptions.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"
#include "platform/gdi/syscolors.h"
#include "tests/ui/bars/item_doubles.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/windows/dxBarCaptionButtons.h"

using namespace bartest;

namespace {

// A root that writes its components without a parent, as a form of the
// original framework does (the forms here write only their controls).
class TTipRoot : public TComponent {
  // Lets ReadComponentText and WriteComponentText use this class under the name TTipRoot, which
  // the form descriptions below give to their root object.
  DX_COMPONENT_CLASS(TTipRoot, TComponent)
public:
  explicit TTipRoot(TComponent* AOwner) : TComponent(AOwner) {}
  // Hands on only components that Root owns and that have no parent. A tip is owned by the root
  // too, but its parent is its repository, so it is skipped here and gets written inside the
  // repository instead of twice. When Root is another component, nothing is passed on.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override {
    for (int32_t i = 0; i < ComponentCount(); ++i)
      if (TComponent* c = Components(i); c->Owner() == Root && !c->HasParent()) Proc(c);
  }
};

// Gives each test a form with an empty repository named R1, after setting up a recognisable hint
// font. Resolution and hint font are global state, so TearDown puts both back; a value left behind
// would change the expected numbers of later tests.
class ScreenTipTest : public BarManagerFormTest {
protected:
  void SetUp() override {
    BarManagerFormTest::SetUp();
    // A hint font unlike TFont's defaults, so that a copy of it shows.
    TFont* hint = Screen->HintFont();
    hint->SetName("DejaVu Sans");
    hint->SetHeight(-13);
    hint->SetStyle({fsItalic});
    hint->SetColor(clInfoText);
    // The form owns the repository, and new tips take their names from it: R1ScreenTip1,
    // R1ScreenTip2 and so on. Several tests rely on exactly these names.
    repo_ = new TdxBarScreenTipRepository(form_.get());
    repo_->SetName("R1");
  }
  void TearDown() override {
    win::SetScreenLogPixels(96);
    BarManagerFormTest::TearDown();
    Screen->ResetFonts();
  }
  TdxBarScreenTipRepository* repo_ = nullptr;  // owned by the form
};

// The hint font as a band of the type shows it: colour 4C4C4C, bold for
// header and footer, everything else as the hint font has it.
void ExpectHintFontOfBand(TFont* AFont, TdxBarScreenTipBandType AType) {
  // A failed ASSERT leaves only this helper, not the calling test. It stands first because the
  // lines below dereference the font.
  ASSERT_NE(AFont, nullptr);
  const TFont* hint = Screen->HintFont();
  EXPECT_EQ(AFont->Name(), hint->Name()) << int(AType);
  EXPECT_EQ(AFont->Height(), hint->Height()) << int(AType);
  EXPECT_EQ(AFont->Color(), TColor(0x4C4C4C)) << int(AType);
  // The expected style is built from the hint font as it is now, so the helper stays right after a
  // test changes that font. With the fixture's italic, a description expects italic alone, while
  // header and footer expect italic and bold.
  TFontStyles want = hint->Style();
  if (AType != stbDescription) want.Include(fsBold);
  EXPECT_EQ(AFont->Style(), want) << int(AType);
}

constexpr TdxBarScreenTipBandType kTypes[] = {stbHeader, stbDescription, stbFooter};

// ---------------------------------------------------------------- a new repository and its fonts

TEST_F(ScreenTipTest, ANewRepositoryShowsTheHintFontInEveryBandAndStoresNoFont) {
  EXPECT_TRUE(repo_->AssignedFonts().Empty());
  EXPECT_TRUE(repo_->ShowDescription());
  TdxBarScreenTip* tip = repo_->Items()->Add();
  for (TdxBarScreenTipBandType t : kTypes) {
    ExpectHintFontOfBand(repo_->GetFont(t), t);
    ExpectHintFontOfBand(repo_->Fonts(t), t);  // the stored ones start alike
    ExpectHintFontOfBand(tip->Bands(t)->GetFont(), t);
  }
  ExpectHintFontOfBand(repo_->StandardFooter()->GetFont(), stbFooter);
  // One search for "Font" covers AssignedFonts and all three band fonts, since each of these
  // property names contains the word. Values that equal the defaults must not be written.
  const std::string text = WriteComponentText(repo_);
  EXPECT_EQ(text.find("Font"), std::string::npos) << text;
  EXPECT_EQ(text.find("ShowDescription"), std::string::npos) << text;
}

// Both ways of changing a font must mark its band as assigned: writing the property, and editing
// the font object the repository hands out. The second passes no setter of the repository, so the
// repository has to notice the font's own change.
TEST_F(ScreenTipTest, AFontSetOrChangedAfterLoadingIsTheUsersFromThenOn) {
  struct Case {
    const char* what;
    void (*change)(TdxBarScreenTipRepository*);
  } cases[] = {
      {"property written",
       [](TdxBarScreenTipRepository* r) {
         // This font is destroyed when the lambda returns, so the repository has to copy its
         // values; the checks after the call read the repository's own font.
         TFont f;
         f.SetName("Liberation Serif");
         f.SetHeight(-21);
         r->SetDescriptionFont(&f);
       }},
      {"size changed on the font", [](TdxBarScreenTipRepository* r) { r->DescriptionFont()->SetSize(16); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh repository without an owner, so a mark set by the first case can't
    // make the second one pass.
    TdxBarScreenTipRepository r(nullptr);
    c.change(&r);
    EXPECT_EQ(r.AssignedFonts(), TdxScreenTipRepositoryFonts{stbDescription});
    // These compare pointers, not values: an assigned band returns the stored font object itself,
    // while an unassigned band returns a different object carrying the hint font's look.
    EXPECT_EQ(r.GetFont(stbDescription), r.DescriptionFont());
    EXPECT_NE(r.GetFont(stbHeader), r.HeaderFont());
    const std::string text = WriteComponentText(&r);
    EXPECT_NE(text.find("AssignedFonts = [stbDescription]"), std::string::npos) << text;
    // The expected height is read back from the font because SetSize derives it from the size in
    // points and the resolution.
    EXPECT_NE(text.find("DescriptionFont.Height = " + std::to_string(r.DescriptionFont()->Height())),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("HeaderFont"), std::string::npos) << text;
  }
}

// The description holds font values but no AssignedFonts line. Loading must store the values
// without marking the band, so the stored height is -20 while GetFont still shows the hint font.
// The same kind of change after loading does mark it.
TEST_F(ScreenTipTest, FontsReadWithAFormMarkNothingButLaterChangesDo) {
  TTipRoot root(nullptr);
  ReadComponentText(R"(object Root: TTipRoot
  object R2: TdxBarScreenTipRepository
    DescriptionFont.Height = -20
    DescriptionFont.Name = 'Liberation Sans'
  end
end
)",
                    &root);
  auto* r = dynamic_cast<TdxBarScreenTipRepository*>(root.FindComponent("R2"));
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->AssignedFonts().Empty());
  EXPECT_EQ(r->DescriptionFont()->Height(), -20);  // read as streamed
  ExpectHintFontOfBand(r->GetFont(stbDescription), stbDescription);
  r->DescriptionFont()->SetHeight(-22);
  EXPECT_EQ(r->AssignedFonts(), TdxScreenTipRepositoryFonts{stbDescription});
}

TEST_F(ScreenTipTest, AnUnassignedHeaderFollowsTheHintFontWhileHeaderFontKeepsItsValues) {
  repo_->HeaderFont()->SetHeight(-30);
  ASSERT_EQ(repo_->GetFont(stbHeader), repo_->HeaderFont());
  // Emptying the set only takes the mark away. The stored font keeps its -30, so assigning the
  // header again would bring that height back.
  repo_->SetAssignedFonts({});
  ExpectHintFontOfBand(repo_->GetFont(stbHeader), stbHeader);
  EXPECT_EQ(repo_->HeaderFont()->Height(), -30);
}

TEST_F(ScreenTipTest, AChangedHintFontReachesEveryUnassignedBandAtItsNextRequest) {
  // This marks the footer as assigned before the hint font changes, which makes it the control: it
  // must stay at -9 while the two unassigned bands move to -25 and underline.
  repo_->FooterFont()->SetHeight(-9);
  Screen->HintFont()->SetHeight(-25);
  Screen->HintFont()->SetStyle({fsUnderline});
  for (TdxBarScreenTipBandType t : {stbHeader, stbDescription}) {
    EXPECT_EQ(repo_->GetFont(t)->Height(), -25) << int(t);
    ExpectHintFontOfBand(repo_->GetFont(t), t);
  }
  EXPECT_EQ(repo_->GetFont(stbFooter)->Height(), -9);
}

TEST_F(ScreenTipTest, AssignedFontsKeepOnlyTheThreeBandTypes) {
  // Writing the property by name with all eight low bits set must leave only the bits of the three
  // band types, 0xFF becoming 0x07. The text form below fails earlier, because stbSide names no
  // band type.
  SetOrdProp(repo_, "AssignedFonts", 0xFF);
  EXPECT_EQ(repo_->AssignedFonts().Bits(), 0x07u);
  TTipRoot root(nullptr);
  EXPECT_THROW(ReadComponentText(R"(object Root: TTipRoot
  object R2: TdxBarScreenTipRepository
    AssignedFonts = [stbHeader, stbSide]
  end
end
)",
                                 &root),
               Exception);
  // The repository was already being read when the error came, so this shows that the failed read
  // leaves no half-loaded component in the root.
  EXPECT_EQ(root.ComponentCount(), 0);
}

// ---------------------------------------------------------------- copying

TEST_F(ScreenTipTest, AssignCopiesTipsFooterAndFontsAndEndsWithTheSourcesAssignedSet) {
  TdxBarScreenTipRepository source(nullptr);
  source.DescriptionFont()->SetHeight(-17);
  // Changing the height marks the header as assigned, and the next line removes that mark. The
  // source then has a header font with its own values that is not in use, which is the state a
  // copy could easily get wrong.
  source.HeaderFont()->SetHeight(-31);
  source.SetAssignedFonts({stbDescription});  // the header font was set, then given back
  source.SetShowDescription(false);
  source.StandardFooter()->SetText("Press F1 for help");
  source.StandardFooter()->SetTextAlign(stbtaLeft);
  TBitmap picture(12, 7);
  source.StandardFooter()->SetGlyph(&picture);
  source.Items()->Add()->Header()->SetText("Open");
  source.Items()->Add()->SetWidth(400);

  // Changing a font marks its band in the target as well, so the source's set has to be taken over
  // after the fonts. In the other order the header would end up assigned and show -31 in place of
  // the hint font.
  repo_->Assign(&source);
  EXPECT_EQ(repo_->AssignedFonts(), TdxScreenTipRepositoryFonts{stbDescription});
  EXPECT_EQ(repo_->GetFont(stbDescription)->Height(), -17);
  EXPECT_EQ(repo_->HeaderFont()->Height(), -31);  // copied, yet not the user's
  ExpectHintFontOfBand(repo_->GetFont(stbHeader), stbHeader);
  EXPECT_FALSE(repo_->ShowDescription());
  TdxBarScreenTipFooterBand* footer = repo_->StandardFooter();
  // The footer must be copied into the target's own band object, which still refers to its own
  // repository. Sharing the source's band would leave a dangling pointer once the local source is
  // destroyed.
  EXPECT_NE(footer, source.StandardFooter());
  EXPECT_EQ(footer->Repository(), repo_);
  EXPECT_EQ(footer->Text(), "Press F1 for help");
  EXPECT_EQ(footer->TextAlign(), stbtaLeft);
  EXPECT_EQ(footer->Glyph()->Width(), 12);
  EXPECT_EQ(footer->Glyph()->Height(), 7);
  ASSERT_EQ(repo_->Items()->Count(), 2);
  EXPECT_EQ(repo_->Items()->Items(0)->Header()->Text(), "Open");
  EXPECT_EQ(repo_->Items()->Items(1)->Width(), 400);
  EXPECT_EQ(repo_->Items()->Items(0)->Name(), "R1ScreenTip1");  // named in the target's form
  EXPECT_EQ(repo_->Items()->Items(0)->Owner(), form_.get());
}

TEST_F(ScreenTipTest, AssignFromAnotherClassRaisesBeforeAnyChange) {
  TdxBarScreenTip* tip = repo_->Items()->Add();
  tip->Header()->SetText("Kept");
  tip->SetWidth(250);
  repo_->SetShowDescription(false);
  TFont font;
  struct Case {
    const char* what;
    TPersistent* target;
    TPersistent* source;
  } cases[] = {
      {"band from a font", tip->Header(), &font},
      {"band from a tip", tip->Header(), tip},
      {"footer from a repository", repo_->StandardFooter(), repo_},
      {"tip from a band", tip, tip->Description()},
      {"tip from a repository", tip, repo_},
      {"repository from a tip", repo_, tip},
      {"repository from nothing", repo_, nullptr},
  };
  // All cases run against the same tip and repository, and the state is checked after each one. An
  // Assign that copied something before noticing the wrong class would show up here. A null source
  // counts as a wrong class too.
  for (const Case& c : cases) {
    EXPECT_THROW(c.target->Assign(c.source), EConvertError) << c.what;
    EXPECT_EQ(tip->Header()->Text(), "Kept") << c.what;
    EXPECT_EQ(tip->Width(), 250) << c.what;
    EXPECT_EQ(repo_->Items()->Count(), 1) << c.what;
    EXPECT_FALSE(repo_->ShowDescription()) << c.what;
  }
}

TEST_F(ScreenTipTest, ATipCopiesItsBandsFlagsAndWidthFromAnotherTip) {
  TdxBarScreenTip* from = repo_->Items()->Add();
  from->Header()->SetText("Save");
  from->Description()->SetText("Writes the pair");
  from->Description()->SetTextAlign(stbtaLeft);
  TBitmap picture(5, 5);
  from->Footer()->SetGlyph(&picture);
  from->SetUseHintAsHeader(true);
  from->SetUseStandardFooter(true);
  from->SetWidth(280);
  TdxBarScreenTip* to = repo_->Items()->Add();
  to->Assign(from);
  // Name and back reference are not part of the copy: the target keeps the name it was given on
  // creation, and its footer still points to the target, not to the source tip.
  EXPECT_EQ(to->Name(), "R1ScreenTip2");
  EXPECT_EQ(to->Header()->Text(), "Save");
  EXPECT_EQ(to->Description()->Text(), "Writes the pair");
  EXPECT_EQ(to->Description()->TextAlign(), stbtaLeft);
  EXPECT_EQ(to->Footer()->Glyph()->Width(), 5);
  EXPECT_EQ(to->Footer()->ScreenTip(), to);
  EXPECT_TRUE(to->UseHintAsHeader());
  EXPECT_TRUE(to->UseStandardFooter());
  EXPECT_EQ(to->Width(), 280);
}

// ---------------------------------------------------------------- bands

TEST_F(ScreenTipTest, ABandTellsOfARealTextOrAlignmentChangeAndOfEveryPicture) {
  TdxBarScreenTip* tip = repo_->Items()->Add();
  TdxBarScreenTipBand* band = tip->Description();
  band->SetText("Same");
  TBitmap picture(4, 4);
  band->SetGlyph(&picture);
  // The twin equals the band in text, alignment and picture but has the header type, so the type
  // check at the end can tell whether Assign wrongly copies it.
  TdxBarScreenTipBand twin(tip, stbHeader);
  twin.SetText("Same");
  twin.SetGlyph(&picture);
  TdxBarScreenTipBand other(tip, stbHeader);
  other.SetText("Other");
  other.SetTextAlign(stbtaLeft);

  int changes = 0;
  TObject* sender = nullptr;
  // The handler is attached only after the band has its starting values, so that setup is not
  // counted.
  band->OnChange = [&](TObject* Sender) {
    ++changes;
    sender = Sender;
  };
  struct Case {
    const char* what;
    void (*act)(TdxBarScreenTipBand*, TdxBarScreenTipBand*, TdxBarScreenTipBand*, TBitmap*);
    int want;
  } cases[] = {
      {"same text", [](auto* b, auto*, auto*, TBitmap*) { b->SetText("Same"); }, 0},
      {"same alignment", [](auto* b, auto*, auto*, TBitmap*) { b->SetTextAlign(stbtaRight); }, 0},
      {"same picture", [](auto* b, auto*, auto*, TBitmap* p) { b->SetGlyph(p); }, 1},
      {"copy of an equal band: only the picture", [](auto* b, auto* t, auto*, TBitmap*) { b->Assign(t); }, 1},
      {"copy of another band: text, alignment, picture", [](auto* b, auto*, auto* o, TBitmap*) { b->Assign(o); },
       3},
      {"text case differs", [](auto* b, auto*, auto*, TBitmap*) { b->SetText("OTHER"); }, 1},
  };
  // The cases share one band, so their order matters. Copying the other band changes "Same" to
  // "Other", right to left alignment, and the picture to none, which makes three notices. Only
  // then does "OTHER" differ from the current text by case alone, giving one.
  for (const Case& c : cases) {
    changes = 0;
    c.act(band, &twin, &other, &picture);
    EXPECT_EQ(changes, c.want) << c.what;
  }
  EXPECT_EQ(sender, band);
  EXPECT_EQ(band->BandType(), stbDescription);  // a copy keeps its own type
  EXPECT_TRUE(band->Glyph()->Empty());          // the other band had no picture
}

// ---------------------------------------------------------------- width

// Round(AValue * dpi / 96) with halves to the even neighbour, in integers.
int32_t ScaledHalfToEven(int32_t AValue, int32_t ADpi) {
  // The doubled remainder is compared with 96 to detect an exact half without floating point. For
  // 210 at 120 dpi, 25200 / 96 is 262 remainder 48; 96 equals 96 and 262 is even, so it stays 262.
  // For 318, 38160 / 96 is 397 remainder 48, and the odd 397 becomes 398. Meant for values of zero
  // and up.
  const int64_t n = int64_t(AValue) * ADpi, q = n / 96, r2 = (n % 96) * 2;
  return int32_t(r2 > 96 || (r2 == 96 && q % 2 == 1) ? q + 1 : q);
}

TEST_F(ScreenTipTest, TheDefaultWidthScalesWithTheScreenAndAnExplicitWidthWins) {
  TdxBarScreenTip* tip = repo_->Items()->Add();
  TBitmap picture(16, 16);
  // 120 is the worked example (262.5 and 397.5); 72 gives 157.5 and 238.5.
  for (int32_t dpi : {96, 120, 144, 72, 108}) {
    win::SetScreenLogPixels(dpi);
    ASSERT_EQ(Screen->PixelsPerInch(), dpi);
    for (bool withPicture : {false, true}) {
      tip->Description()->SetGlyph(withPicture ? &picture : nullptr);
      // Zero selects the default width. It also clears the 333 left by the previous round, which
      // would otherwise win over the default.
      tip->SetWidth(0);
      EXPECT_EQ(tip->GetTipWidth(), ScaledHalfToEven(withPicture ? 318 : 210, dpi))
          << dpi << " dpi, picture " << withPicture;
      tip->SetWidth(333);
      EXPECT_EQ(tip->GetTipWidth(), 333) << dpi << " dpi, picture " << withPicture;
    }
  }
  // The two halves are repeated with literal results, so a mistake in the helper above can't hide
  // an equal mistake in GetTipWidth.
  win::SetScreenLogPixels(120);
  tip->Description()->SetGlyph(nullptr);
  tip->SetWidth(0);
  EXPECT_EQ(tip->GetTipWidth(), 262);
  tip->Description()->SetGlyph(&picture);
  EXPECT_EQ(tip->GetTipWidth(), 398);
}

// Negative stored widths are turned into 0 on the way in, so Width itself reads 0 and the tip
// falls back to 210 at 96 dpi. The largest integer passes through unscaled and must not overflow.
TEST_F(ScreenTipTest, AStoredWidthBelowZeroIsTheDefaultWidth) {
  struct Case {
    const char* stored;
    int32_t width, tipWidth;
  } cases[] = {
      {"-1", 0, 210},
      {"-2147483648", 0, 210},
      {"2147483647", std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()},
      {"275", 275, 275},
  };
  for (const Case& c : cases) {
    TTipRoot root(nullptr);
    ReadComponentText(std::string(R"(object Root: TTipRoot
  object R2: TdxBarScreenTipRepository
    object T: TdxBarScreenTip
      Width = )") + c.stored + R"(
    end
  end
end
)",
                      &root);
    // The tip is nested in the repository in the text, yet it is found on the root, because the
    // root owns every component read from the description. Nesting only sets the parent.
    auto* tip = dynamic_cast<TdxBarScreenTip*>(root.FindComponent("T"));
    ASSERT_NE(tip, nullptr) << c.stored;
    EXPECT_EQ(tip->Width(), c.width) << c.stored;
    EXPECT_EQ(tip->GetTipWidth(), c.tipWidth) << c.stored;
  }
}

// ---------------------------------------------------------------- names

TEST_F(ScreenTipTest, NewTipsAreNamedAfterTheRepositoryAndKeepAnEmptyHeader) {
  // A component that is no tip occupies the second name. Names must be unique among everything the
  // form owns, so the second tip has to skip to 3, although the repository itself holds only one
  // tip at that point.
  auto* taken = new TComponent(form_.get());
  taken->SetName("R1ScreenTip2");
  TdxBarScreenTip* first = repo_->Items()->Add();
  TdxBarScreenTip* second = repo_->Items()->Add();
  EXPECT_EQ(first->Name(), "R1ScreenTip1");
  EXPECT_EQ(second->Name(), "R1ScreenTip3");
  EXPECT_EQ(first->Header()->Text(), "");
  EXPECT_EQ(first->GetDisplayName(), "R1ScreenTip1 - ''");
  EXPECT_EQ(first->Owner(), form_.get());
  EXPECT_EQ(first->GetParentComponent(), repo_);
  EXPECT_EQ(first->GetCollection(), repo_->Items());
  EXPECT_EQ(repo_->Items()->Repository(), repo_);
}

TEST_F(ScreenTipTest, AHeaderThatEqualsTheNameFollowsARenameAndAnEditedOneStays) {
  TdxBarScreenTip* tip = repo_->Items()->Add();
  // The header follows a rename only while it equals the name. New tips start with an empty
  // header, so the test has to make them equal first. Once the text is edited to "Save the pair",
  // the next rename leaves it alone.
  tip->Header()->SetText("R1ScreenTip1");
  int changes = 0;
  tip->Header()->OnChange = [&](TObject*) { ++changes; };
  tip->SetName("SaveTip");
  EXPECT_EQ(tip->Header()->Text(), "SaveTip");
  EXPECT_EQ(changes, 1);
  tip->Header()->SetText("Save the pair");
  tip->SetName("SaveTip2");
  EXPECT_EQ(tip->Header()->Text(), "Save the pair");
  EXPECT_EQ(tip->GetDisplayName(), "SaveTip2 - 'Save the pair'");
}

TEST_F(ScreenTipTest, ARefusedRenameLeavesNameAndHeader) {
  TdxBarScreenTip* tip = repo_->Items()->Add();
  TdxBarScreenTip* other = repo_->Items()->Add();
  tip->Header()->SetText(tip->Name());
  // The names fail for a leading digit, a space, a name in use, and the same name in other letter
  // case. The header equals the old name here, so it may be changed only after the new name has
  // been accepted.
  for (const char* bad : {"1Tip", "Save Tip", "R1ScreenTip2", "r1screentip2"}) {
    EXPECT_THROW(tip->SetName(bad), EComponentError) << bad;
    EXPECT_EQ(tip->Name(), "R1ScreenTip1") << bad;
    EXPECT_EQ(tip->Header()->Text(), "R1ScreenTip1") << bad;
  }
  EXPECT_EQ(other->Name(), "R1ScreenTip2");
}

// ---------------------------------------------------------------- streaming

TEST_F(ScreenTipTest, ARepositoryWithItsTipsRoundTripsThroughAFormDescription) {
  TTipRoot root(nullptr), elsewhere(nullptr);
  auto* repo = new TdxBarScreenTipRepository(&root);
  repo->SetName("Tips");
  TdxBarScreenTip* open = repo->Items()->Add();
  open->Header()->SetText("Open");
  open->Description()->SetText("Opens a stereo pair");
  open->Description()->SetTextAlign(stbtaLeft);
  open->SetUseStandardFooter(true);
  TdxBarScreenTip* save = repo->Items()->Add();
  save->SetName("SaveTip");
  save->SetWidth(300);
  save->SetUseHintAsHeader(true);
  repo->StandardFooter()->SetText("F1: help");
  TBitmap picture(3, 2);
  repo->StandardFooter()->SetGlyph(&picture);
  repo->FooterFont()->SetHeight(-15);
  // This tip is owned by another root but sits in the repository's list, so it counts there and
  // yet must not be written with this root. As elsewhere is declared after root, it is destroyed
  // first, and the tip goes while the repository still exists.
  auto* foreign = new TdxBarScreenTip(&elsewhere);
  foreign->SetName("Foreign");
  foreign->SetParentComponent(repo);
  ASSERT_EQ(repo->Items()->Count(), 3);
  auto* button = new TdxBarButton(&root);
  button->SetName("OpenButton");
  // The button stores a reference, not a tip of its own. After reading, it has to point to the
  // copy's SaveTip, which the check against s confirms.
  button->SetScreenTip(save);

  const std::string text = WriteComponentText(&root);
  EXPECT_EQ(text.find("Foreign"), std::string::npos) << text;
  EXPECT_EQ(text.find("HeaderFont"), std::string::npos) << text;
  EXPECT_EQ(text.find("DescriptionFont"), std::string::npos) << text;

  TTipRoot copy(nullptr);
  ReadComponentText(text, &copy);
  auto* r = dynamic_cast<TdxBarScreenTipRepository*>(copy.FindComponent("Tips"));
  ASSERT_NE(r, nullptr) << text;
  ASSERT_EQ(r->Items()->Count(), 2) << text;
  TdxBarScreenTip* o = r->Items()->Items(0);
  TdxBarScreenTip* s = r->Items()->Items(1);
  EXPECT_EQ(o->Name(), "TipsScreenTip1");
  EXPECT_EQ(o->Owner(), &copy);
  EXPECT_EQ(o->Header()->Text(), "Open");
  EXPECT_EQ(o->Description()->Text(), "Opens a stereo pair");
  EXPECT_EQ(o->Description()->TextAlign(), stbtaLeft);
  EXPECT_TRUE(o->UseStandardFooter());
  EXPECT_FALSE(o->UseHintAsHeader());
  EXPECT_EQ(s->Name(), "SaveTip");
  EXPECT_EQ(s->Header()->Text(), "");
  EXPECT_EQ(s->Width(), 300);
  EXPECT_TRUE(s->UseHintAsHeader());
  EXPECT_EQ(r->StandardFooter()->Text(), "F1: help");
  EXPECT_EQ(r->StandardFooter()->Glyph()->Width(), 3);
  // Reading font values marks nothing, so the footer's mark can only come from the written
  // AssignedFonts property.
  EXPECT_EQ(r->AssignedFonts(), TdxScreenTipRepositoryFonts{stbFooter});
  EXPECT_EQ(r->GetFont(stbFooter)->Height(), -15);
  ExpectHintFontOfBand(r->GetFont(stbHeader), stbHeader);
  auto* b = dynamic_cast<TdxBarButton*>(copy.FindComponent("OpenButton"));
  ASSERT_NE(b, nullptr) << text;
  EXPECT_EQ(b->ScreenTip(), s);
  // Writing the copy again must give identical text, which also catches differences in written
  // properties that the single checks above don't look at.
  EXPECT_EQ(WriteComponentText(&copy), text);
}

TEST_F(ScreenTipTest, ATipUnderAParentThatIsNoRepositoryIsRefusedAndNothingStays) {
  // In the first text the tip stands directly under the root, in the second under a button.
  // Neither parent is a repository, and both reads must fail with a class cast error, leaving the
  // root empty.
  const char* cases[] = {
      R"(object Root: TTipRoot
  object T: TdxBarScreenTip
    Header.Text = 'Lost'
  end
end
)",
      R"(object Root: TTipRoot
  object B: TdxBarButton
    object T: TdxBarScreenTip
    end
  end
end
)",
  };
  for (const char* text : cases) {
    TTipRoot root(nullptr);
    try {
      ReadComponentText(text, &root);
      ADD_FAILURE() << "read without error: " << text;
    } catch (const EInvalidCast& e) {
      EXPECT_NE(std::string(e.Message()).find("Invalid class typecast"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(root.ComponentCount(), 0) << text;
  }
  // A local tip owned by the form is destroyed when the test body ends, before TearDown, and so
  // leaves the form's component list in time. The refused parent must not leave it in a
  // collection.
  TdxBarScreenTip loose(form_.get());
  EXPECT_THROW(loose.SetParentComponent(manager_), EInvalidCast);
  EXPECT_EQ(loose.Collection(), nullptr);
  EXPECT_EQ(loose.Header()->GetFont(), nullptr);  // no repository to ask
}

// Uses no fixture, so the classes must be registered without any form or repository having been
// created. A description names classes as text, and the reader needs them registered to create the
// objects.
TEST(ScreenTipRegistration, TheStreamedClassesAreKnownByName) {
  for (const char* name :
       {"TdxBarScreenTip", "TdxBarScreenTipBand", "TdxBarScreenTipCollection", "TdxBarScreenTipRepository"})
    EXPECT_NE(GetClass(name), nullptr) << name;
}

// ---------------------------------------------------------------- freeing

TEST_F(ScreenTipTest, FreeingATipOrItsRepositoryClearsEveryScreenTipThatNamedIt) {
  TdxBarScreenTip* a = repo_->Items()->Add();
  TdxBarScreenTip* b = repo_->Items()->Add();
  auto* one = new TdxBarButton(form_.get());
  auto* two = new TdxBarLargeButton(form_.get());
  TdxBar* bar = manager_->Bars()->Add();
  TdxBarCaptionButton* caption = bar->CaptionButtons()->Add();
  one->SetScreenTip(a);
  // Two items of different classes and a caption button share one tip, so freeing it has to clear
  // every reference, not just the first or last one set.
  two->SetScreenTip(a);
  caption->SetScreenTip(a);
  delete a;
  EXPECT_EQ(one->ScreenTip(), nullptr);
  EXPECT_EQ(two->ScreenTip(), nullptr);
  EXPECT_EQ(caption->ScreenTip(), nullptr);
  EXPECT_EQ(repo_->Items()->Count(), 1);

  one->SetScreenTip(b);
  caption->SetScreenTip(b);
  delete repo_;
  // The member would dangle after the delete. The form, which owned the repository, no longer
  // holds it either.
  repo_ = nullptr;
  EXPECT_EQ(one->ScreenTip(), nullptr);
  EXPECT_EQ(caption->ScreenTip(), nullptr);
  // The form owned this tip as well, so a missing name shows that the repository destroyed its
  // tips and didn't merely drop them from its list.
  EXPECT_EQ(form_->FindComponent("R1ScreenTip2"), nullptr);
}

}  // namespace
