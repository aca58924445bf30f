// The I/O component's vector loads: objects, layers and both, into a vector
// view, a plain view and a bare bitmap, by extension and by content.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "imaging/io/ieregistry.h"
#include "imaging/io/iestreamload.h"
#include "imaging/io/vovideriocomp.h"
#include "imaging/vector/ievect.h"
#include "platform/classes/streams.h"
#include "tests/imaging/vector/vecttest.h"
#include "tests/support/testsupport.h"

namespace {

using vecttest::VectTest;

class VectLoadTest : public VectTest {
protected:
  // A source view: a 10 x 8 image, a second 4 x 3 layer, and two objects
  // reaching (39, 29).
  std::unique_ptr<TVovidErVect> Source() {
    auto v = NewView();
    FillSolid(v.get(), 10, 8, TRGB{10, 20, 30});
    v->AddLayer();
    FillSolid(v.get(), 4, 3, TRGB{200, 100, 50});
    TIEVObjectRecord r;
    r.Kind = ieskBox;
    r.X1 = 2;
    r.Y1 = 3;
    r.X2 = 39;
    r.Y2 = 12;
    r.Flags = 15;
    v->AddObjectCopy(r);
    r.Kind = ieskLine;
    r.X2 = 5;
    r.Y2 = 29;
    v->AddObjectCopy(r);
    return v;
  }
  std::string Write(const std::string& name, const std::function<void(TStream&)>& save) {
    const std::string path = (temp_ / name).string();
    TFileStream f(path, fmCreate);
    save(f);
    return path;
  }
  testsupport::TempDir temp_;
};

TEST_F(VectLoadTest, FilesLoadIntoAVectorView) {
  auto src = Source();
  const std::string iev = Write("a.iev", [&](TStream& s) { src->SaveObjectsToStream(s); });
  const std::string lyr = Write("a.lyr", [&](TStream& s) { src->SaveLayersToStream(s, -1); });
  const std::string all = Write("a.all", [&](TStream& s) { src->SaveAllToStream(s, -1); });

  auto view = NewView();
  TVovidErIO* io = view->GetIO();
  io->LoadFromFile(iev);
  EXPECT_FALSE(io->Aborting());
  EXPECT_EQ(io->Params().FileType, ioIEV);
  EXPECT_EQ(view->ObjectsCount(), 2);
  // The image: white and transparent, as large as the objects reach.
  TIEBitmap* image = view->CurrentBitmap();
  EXPECT_EQ(image->GetWidth(), 40);
  EXPECT_EQ(image->GetHeight(), 30);
  EXPECT_EQ(image->GetPixel24(20, 20), (TRGB{255, 255, 255}));
  ASSERT_TRUE(image->HasAlphaChannel());
  EXPECT_EQ(image->GetAlphaChannel()->GetPixelByte(20, 20), 0);

  auto layered = NewView();
  layered->GetIO()->LoadFromFile(lyr);
  EXPECT_EQ(layered->GetIO()->Params().FileType, ioLYR);
  EXPECT_EQ(layered->GetLayerCount(), 2);
  EXPECT_EQ(layered->ObjectsCount(), 0);

  auto both = NewView();
  both->GetIO()->LoadFromFile(all);
  EXPECT_FALSE(both->GetIO()->Aborting());
  EXPECT_EQ(both->GetIO()->Params().FileType, ioALL);
  EXPECT_EQ(both->GetLayerCount(), 2);
  EXPECT_EQ(both->ObjectsCount(), 2);
}

TEST_F(VectLoadTest, APlainViewTakesLayersAndTheFlattenedPictureOfTheRest) {
  auto src = Source();
  const std::string iev = Write("b.iev", [&](TStream& s) { src->SaveObjectsToStream(s); });
  const std::string lyr = Write("b.lyr", [&](TStream& s) { src->SaveLayersToStream(s, -2); });
  const std::string all = Write("b.all", [&](TStream& s) { src->SaveAllToStream(s, -2); });

  TVovidErView* plain = MakeView(60, 60);
  plain->GetIO()->LoadFromFile(lyr);
  EXPECT_EQ(plain->GetLayerCount(), 2);

  TVovidErView* flat = MakeView(60, 60);
  flat->GetIO()->LoadFromFile(all);
  EXPECT_FALSE(flat->GetIO()->Aborting());
  EXPECT_EQ(flat->GetIO()->Params().FileType, ioALL);
  EXPECT_EQ(flat->GetLayerCount(), 1);
  TIEBitmap* image = flat->CurrentBitmap();
  EXPECT_EQ(image->GetWidth(), 10);
  EXPECT_EQ(image->GetPixel24(1, 1), (TRGB{200, 100, 50}));  // the upper layer
  EXPECT_EQ(image->GetPixel24(8, 7), (TRGB{10, 20, 30}));

  TVovidErView* objects = MakeView(60, 60);
  objects->GetIO()->LoadFromFile(iev);
  EXPECT_EQ(objects->CurrentBitmap()->GetWidth(), 40);
  EXPECT_EQ(objects->CurrentBitmap()->GetHeight(), 30);
  EXPECT_EQ(objects->CurrentBitmap()->GetPixel24(3, 3), (TRGB{255, 255, 255}));
}

TEST_F(VectLoadTest, ABareBitmapTakesTheFlattenedPicture) {
  auto src = Source();
  const std::string lyr = Write("c.lyr", [&](TStream& s) { src->SaveLayersToStream(s, -1); });
  const std::string iev = Write("c.iev", [&](TStream& s) { src->SaveObjectsToStream(s); });
  TIEBitmap target;
  auto io = TVovidErIO::CreateFromBitmap(&target);
  int32_t finished = 0;
  io->OnFinishWork = [&](TObject*) { ++finished; };
  io->LoadFromFile(lyr);
  EXPECT_FALSE(io->Aborting());
  EXPECT_EQ(io->Params().FileType, ioLYR);
  EXPECT_EQ(target.GetWidth(), 10);
  EXPECT_EQ(target.GetPixel24(0, 0), (TRGB{200, 100, 50}));
  EXPECT_EQ(finished, 1);
  io->LoadFromFile(iev);
  EXPECT_EQ(target.GetWidth(), 40);
  EXPECT_EQ(finished, 2);
}

TEST_F(VectLoadTest, ObjectsLoadedIntoABareBitmapAreDrawn) {
  auto src = NewView();
  FillSolid(src.get(), 30, 20, TRGB{255, 255, 255});
  TIEVObjectRecord r;
  r.Kind = ieskBox;
  r.X1 = 2, r.Y1 = 3, r.X2 = 20, r.Y2 = 12;
  r.Flags = 15;
  r.Transparency = 255;
  r.PenColor = 0x0000FF;
  r.PenWidth = 1;
  r.BrushStyle = 1;  // clear
  src->AddObjectCopy(r);
  const std::string iev = Write("d.iev", [&](TStream& s) { src->SaveObjectsToStream(s); });
  const std::string all = Write("d.all", [&](TStream& s) { src->SaveAllToStream(s, -1); });
  for (const std::string& path : {iev, all}) {
    SCOPED_TRACE(path);
    TIEBitmap target;
    auto io = TVovidErIO::CreateFromBitmap(&target);
    io->LoadFromFile(path);
    ASSERT_FALSE(io->Aborting());
    ASSERT_GT(target.GetWidth(), 20);
    // The outline is drawn (antialiased, so at least half red); inside it
    // the picture stays as it was.
    for (TPoint p : {TPoint{10, 3}, TPoint{2, 8}}) {
      const TRGB c = target.GetPixel24(p.X, p.Y);
      EXPECT_EQ(c.r, 255) << p.X << "," << p.Y;
      EXPECT_LT(c.g, 130) << p.X << "," << p.Y;
    }
    EXPECT_EQ(target.GetPixel24(10, 8), (TRGB{255, 255, 255}));
  }
}

TEST_F(VectLoadTest, StreamsLoadOnlyIntoAViewOfTheRightClass) {
  auto src = Source();
  TMemoryStream objects;
  src->SaveObjectsToStream(objects);
  TIEBitmap target;
  auto io = TVovidErIO::CreateFromBitmap(&target);
  objects.SetPosition(0);
  io->LoadFromStreamFormat(objects, ioIEV);
  EXPECT_TRUE(io->Aborting());
  EXPECT_EQ(io->AbortMessage(), "the data cannot be read as Vectorial objects");
  EXPECT_EQ(io->Params().FileType, ioIEV);

  auto view = NewView();
  objects.SetPosition(0);
  view->GetIO()->LoadFromStream(objects);  // found by content
  EXPECT_FALSE(view->GetIO()->Aborting());
  EXPECT_EQ(view->GetIO()->Params().FileType, ioIEV);
  EXPECT_EQ(view->ObjectsCount(), 2);
}

TEST_F(VectLoadTest, TheSnifferKnowsBothStreamsByContent) {
  auto src = Source();
  TMemoryStream objects, all, layers;
  src->SaveObjectsToStream(objects);
  src->SaveAllToStream(all, -2);
  src->SaveLayersToStream(layers, -2);
  struct Row {
    TMemoryStream* stream;
    int32_t type;
  };
  for (const Row& row : {Row{&objects, ioIEV}, Row{&all, ioALL}, Row{&layers, ioLYR}}) {
    row.stream->SetPosition(0);
    EXPECT_EQ(IEDetectStreamFormat(*row.stream), row.type);
    EXPECT_EQ(row.stream->Position(), 0);
  }
  // A file named otherwise is still found by its content.
  const std::string path = Write("objects.bin", [&](TStream& s) { src->SaveAllToStream(s, -1); });
  EXPECT_EQ(IEDetectFileFormat(path, false), ioALL);
}

TEST_F(VectLoadTest, AFileThatIsNotThereAbortsTheLoad) {
  auto view = NewView();
  view->GetIO()->LoadFromFile((temp_ / "missing.iev").string());
  EXPECT_TRUE(view->GetIO()->Aborting());
  EXPECT_NE(view->GetIO()->AbortMessage(), "");
  EXPECT_EQ(view->GetIO()->Params().FileType, ioIEV);
  EXPECT_FALSE(view->LoadObjectsFromFile(""));
}

}  // namespace
