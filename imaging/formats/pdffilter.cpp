/*
 * Turns bitmaps into a PDF document held in memory and writes it out as one file.
 * CreatePDFDocument lays down the shared objects, WritePDFPage adds to them for each bitmap, and
 * ClosePDFFile completes the object list and writes it, so the calls must come in that order;
 * WritePDFStream runs all three for a single page. Pixel data takes one of two routes, bilevel or
 * colour, and PDFCompression picks the coding in each. The document's object list fixes the
 * numbers by which objects refer to each other, while its Owned list keeps them alive.
 */
#include "imaging/formats/pdffilter.h"

#include <functional>
#include <limits>
#include <string>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iepoints.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/iedocimage.h"
#include "imaging/io/ieencoders.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"
#include "platform/rtl/sysutils.h"

namespace {

using std::make_unique;

std::unique_ptr<TIEPDFNameObject> Name(const char* name) { return make_unique<TIEPDFNameObject>(name); }
std::unique_ptr<TIEPDFNumericObject> Number(double value) { return make_unique<TIEPDFNumericObject>(value); }

// The object joins the document's list under the next number and its ownership.
template <class T>
T& AddOwned(TIEPDFDocument& document, std::unique_ptr<T> object) {
  // The reference is taken before the move and stays valid after it, because only the pointer
  // changes hands and the object stays where it is on the heap.
  T& added = *object;
  IEPDFAddObject(document.Objects, added);
  document.Owned.push_back(std::move(object));
  return added;
}

// For objects made by the IEPDFCreate functions, which are given the object list themselves; using
// AddOwned on them would add them a second time.
template <class T>
T& KeepOwned(TIEPDFDocument& document, std::unique_ptr<T> object) {
  T& kept = *object;
  document.Owned.push_back(std::move(object));
  return kept;
}

// The rows through the record's LZW encoder, then its finishing call.
std::vector<uint8_t> LZWRows(TTIFFLZWCompressProc encode, int32_t rows, size_t rowBytes,
                             const std::function<const uint8_t*(int32_t)>& row, TIECodecProgress& Progress) {
  TMemoryStream coded;
  // The encoder keeps its state behind this pointer from one row to the next, so all rows of an
  // image must go through the same variable.
  void* state = nullptr;
  Progress.Begin(rows);
  for (int32_t y = 0; y < rows; ++y) {
    encode(row(y), int32_t(rowBytes), coded, state);
    if (Progress.Step()) break;
  }
  // Reached after a stop as well, so the encoder gets its finishing call in either case;
  // WritePDFPage then drops the partial data.
  encode(nullptr, 0, coded, state);
  const auto* p = static_cast<const uint8_t*>(coded.Memory());
  return std::vector<uint8_t>(p, p + coded.Size());
}

std::unique_ptr<TIEPDFStreamObject> StreamOf(const std::vector<uint8_t>& data) {
  // The stream object takes a 32-bit length, so the size is checked before the cast below could
  // wrap it.
  if (data.size() > size_t(std::numeric_limits<int32_t>::max()))
    throw EIEPositionLimitError("PDF image data past 2 GB");
  return make_unique<TIEPDFStreamObject>(data.data(), int32_t(data.size()));
}

std::unique_ptr<TIEPDFStreamObject> BilevelImage(TIEBitmap& Bitmap, TIOParamsVals& IOParams,
                                                 TIECodecProgress& Progress) {
  const int32_t w = Bitmap.GetWidth(), h = Bitmap.GetHeight();
  // Eight pixels a byte, rounded up: a width of 10 gives (10 + 7) / 8 = 2 bytes.
  const size_t rowBytes = (size_t(w) + 7) / 8;
  // Must come before the switch, so that 4, which means JPEG only for colour images, takes the
  // CCITT path of 3.
  if (IOParams.PDFCompression == 4) IOParams.PDFCompression = 3;
  std::unique_ptr<TIEPDFStreamObject> image;
  switch (IOParams.PDFCompression) {
    case 1: {
      const std::vector<uint8_t> rows = IEDocBilevelRows(Bitmap, Progress);
      // The buffer first gets the encoder's upper bound, then shrinks to the length actually
      // written, so no unused tail reaches the file.
      std::vector<uint8_t> packed(static_cast<size_t>(IEPackBitsEncodeBound(int32_t(rows.size()))));
      packed.resize(size_t(IEPackBitsEncode(rows.data(), int32_t(rows.size()), packed.data())));
      image = StreamOf(packed);
      image->Dictionary.Add("Filter", make_unique<TIEPDFArrayObject>())
          .Add(Name("RunLengthDecode"));
      break;
    }
    case 2:
    case 3:
      // K and the flag given to the row coder must agree, since K tells the PDF reader how the
      // rows are coded: 2 gives -1, purely two-dimensional coding, and 3 gives 1, mixed coding.
      image = MakePDFCCITTStream(IOParams.PDFCompression == 2 ? -1 : 1,
                                 IEDocCCITTRows(Bitmap, IOParams.PDFCompression == 2, Progress), w, h);
      break;
    case 5:
      if (IOParams.TIFFLZWCompress) {
        image = StreamOf(LZWRows(
            IOParams.TIFFLZWCompress, h, rowBytes,
            [&](int32_t y) { return static_cast<const uint8_t*>(Bitmap.GetScanline(y)); }, Progress));
        image->Dictionary.Add("Filter", Name("LZWDecode"));
        break;
      }
      [[fallthrough]];  // without an encoder the page goes out uncompressed, as the TIFF writer's does
    default:
      image = StreamOf(IEDocBilevelRows(Bitmap, Progress));
  }
  image->Dictionary.Add("ColorSpace", Name("DeviceGray"));
  image->Dictionary.Add("BitsPerComponent", Number(1));
  return image;
}

std::unique_ptr<TIEPDFStreamObject> ColourImage(TIEBitmap& Bitmap, TIOParamsVals& IOParams,
                                                TIECodecProgress& Progress) {
  const int32_t w = Bitmap.GetWidth(), h = Bitmap.GetHeight();
  const size_t rowBytes = size_t(w) * 3;
  std::unique_ptr<TIEPDFStreamObject> image;
  const char* space = "DeviceRGB";
  if (IOParams.PDFCompression == 5 && IOParams.TIFFLZWCompress) {
    // One row buffer serves the whole image: LZWRows asks for a row just before coding it, and the
    // next request overwrites it.
    std::vector<uint8_t> rgb(rowBytes);
    image = StreamOf(LZWRows(
        IOParams.TIFFLZWCompress, h, rowBytes,
        [&](int32_t y) {
          IEDocRGBRow(Bitmap, y, rgb.data());
          return static_cast<const uint8_t*>(rgb.data());
        },
        Progress));
    image->Dictionary.Add("Filter", Name("LZWDecode"));
  } else if (IOParams.PDFCompression == 4) {
    image = StreamOf(IEDocJpeg(Bitmap, IOParams, Progress));
    image->Dictionary.Add("Filter", Name("DCTDecode"));
    // The colour space named in the dictionary has to match the components inside the JPEG data,
    // so a greyscale JPEG cannot stay DeviceRGB.
    if (IOParams.JpegColorSpace == 1) space = "DeviceGray";
  } else {
    // 0 to 3, values above 5, and LZW without an encoder: the rows as they are.
    std::vector<uint8_t> rows(rowBytes * size_t(h));
    Progress.Begin(h);
    for (int32_t y = 0; y < h; ++y) {
      // Rows lie back to back without padding: at a width of 10, rowBytes is 30 and row 2 starts
      // at byte 60.
      IEDocRGBRow(Bitmap, y, rows.data() + rowBytes * size_t(y));
      if (Progress.Step()) break;
    }
    image = StreamOf(rows);
  }
  image->Dictionary.Add("ColorSpace", Name(space));
  image->Dictionary.Add("BitsPerComponent", Number(8));
  return image;
}

}  // namespace

std::unique_ptr<TIEPDFStreamObject> MakePDFCCITTStream(int32_t K, std::vector<uint8_t> Coded, int32_t Width,
                                                       int32_t Height) {
  // Rounds up with zero bytes: 5 becomes 8, 8 stays 8 and empty data stays empty.
  Coded.resize((Coded.size() + 3) / 4 * 4, 0);
  auto image = StreamOf(Coded);
  image->Dictionary.Add("Filter", Name("CCITTFaxDecode"));
  auto& parms = image->Dictionary.Add("DecodeParms", make_unique<TIEPDFDictionaryObject>());
  parms.Add("K", Number(K));
  parms.Add("BlackIs1", make_unique<TIEPDFBooleanObject>(true));
  parms.Add("Columns", Number(Width));
  // With EndOfBlock false below, this count tells the decoder where the picture ends, so it must
  // equal the number of coded rows; the padding is then not taken for more rows.
  parms.Add("Rows", Number(Height));
  parms.Add("EndOfLine", make_unique<TIEPDFBooleanObject>(false));
  parms.Add("Uncompressed", make_unique<TIEPDFBooleanObject>(true));
  parms.Add("EncodedByteAlign", make_unique<TIEPDFBooleanObject>(false));
  parms.Add("EndOfBlock", make_unique<TIEPDFBooleanObject>(false));
  return image;
}

std::unique_ptr<TIEPDFDocument> CreatePDFDocument() {
  auto document = make_unique<TIEPDFDocument>();
  document->Catalog = &KeepOwned(*document, IEPDFCreateCatalog(document->Objects));
  auto resources = make_unique<TIEPDFDictionaryObject>();
  auto& procSet = resources->Add("ProcSet", make_unique<TIEPDFArrayObject>());
  procSet.Add(Name("PDF"));
  procSet.Add(Name("ImageB"));
  // Starts empty, but must exist: WritePDFPage looks it up by this key and adds each image to it.
  resources->Add("XObject", make_unique<TIEPDFDictionaryObject>());
  document->Resources = &AddOwned(*document, std::move(resources));
  return document;
}

// Expects a document from CreatePDFDocument. Every step that can set the abort flag comes before
// the first AddOwned, so a stopped page leaves the document as it was, though the sample fields in
// IOParams may already have changed.
void WritePDFPage(TIEPDFDocument& Document, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress) {
  if (!IEDocWritable(Bitmap)) {
    Progress.Abort(kIEDocNotWritable);
    return;
  }
  const int32_t w = Bitmap.GetWidth(), h = Bitmap.GetHeight();
  const int32_t W = IOParams.PDFPaperWidth, H = IOParams.PDFPaperHeight;
  std::unique_ptr<TIEPDFStreamObject> image;
  if (Bitmap.GetPixelFormat() == ie1g) {
    IOParams.BitsPerSample = 1;
    IOParams.SamplesPerPixel = 1;
    image = BilevelImage(Bitmap, IOParams, Progress);
  } else {
    IOParams.BitsPerSample = 8;
    IOParams.SamplesPerPixel = 3;
    image = ColourImage(Bitmap, IOParams, Progress);
  }
  // A page whose data was stopped or failed to encode is not added.
  if (Progress.Aborted()) return;
  auto& entries = image->Dictionary.Entries;
  // Both go in at the front, so the later one ends up first: the dictionary opens with Type, then
  // Subtype, then the entries made with the image.
  entries.emplace(entries.begin(), "Subtype", TIEPDFMember(Name("Image").release()));
  entries.emplace(entries.begin(), "Type", TIEPDFMember(Name("XObject").release()));
  image->Dictionary.Add("Width", Number(w));
  image->Dictionary.Add("Height", Number(h));
  TIEPDFStreamObject& added = AddOwned(Document, std::move(image));
  Document.Images.push_back(&added);
  // The image is counted before it is named, so the first is lm1 and the next lm2. Names must
  // differ because all pages share one resources dictionary.
  const std::string imageName = "lm" + std::to_string(Document.Images.size());

  int32_t fw = 1, fh = 1;
  IEFitKeepingAspect(w, h, W, H, fw, fh);
  // An image fills a unit square, which the matrix scales to fw by fh. PDF's origin is the bottom
  // left corner, so the offset H - fh puts the picture at the top: a fitted size of 600 by 300 on
  // a 600 by 800 page gives "600 0 0 300 0 500 cm".
  const std::string content = "q\n" + std::to_string(fw) + " 0 0 " + std::to_string(fh) + " 0 " +
                              std::to_string(int64_t(H) - fh) + " cm\n/" + imageName + " Do\nQ";
  TIEPDFStreamObject& contents =
      AddOwned(Document, make_unique<TIEPDFStreamObject>(content.data(), int32_t(content.size())));
  Document.Contents.push_back(&contents);

  auto* xobjects = static_cast<TIEPDFDictionaryObject*>(Document.Resources->Find("XObject"));
  // The key must be the name used in the content stream. The object number exists only because
  // AddOwned has already put the image in the list.
  xobjects->Add(imageName, make_unique<TIEPDFRefObject>(added.ObjectNumber, 0));

  auto box = make_unique<TIEPDFArrayObject>();
  for (const double v : {0.0, 0.0, double(W), double(H)}) box->Add(Number(v));
  KeepOwned(Document,
            IEPDFCreatePage(Document.Objects, Document.Pages, Document.Resources, contents.ObjectNumber, std::move(box)));
}

void ClosePDFFile(std::unique_ptr<TIEPDFDocument> Document, TStream& Stream, TIOParamsVals& IOParams) {
  if (!Document) return;
  // Comes after the last page, since the tree is built from the pages gathered so far; a page
  // added later would be missing from it.
  KeepOwned(*Document, IEPDFCreatePages(Document->Objects, Document->Pages));
  auto info = make_unique<TIEPDFDictionaryObject>();
  const std::pair<const char*, const AnsiString*> fields[] = {
      {"Title", &IOParams.PDFTitle},       {"Author", &IOParams.PDFAuthor},   {"Subject", &IOParams.PDFSubject},
      {"Keywords", &IOParams.PDFKeywords}, {"Creator", &IOParams.PDFCreator}, {"Producer", &IOParams.PDFProducer}};
  // Empty fields are left out entirely, so with only a title set the dictionary holds Title and
  // CreationDate.
  for (const auto& [key, value] : fields)
    if (!value->empty()) info->Add(key, make_unique<TIEPDFStringObject>(*value));
  // In this format nn stands for minutes, as mm is the month. No time zone offset is added.
  info->Add("CreationDate", make_unique<TIEPDFStringObject>("D:" + FormatDateTime("yyyymmddhhnnss", Now())));
  const TIEPDFDictionaryObject& added = AddOwned(*Document, std::move(info));
  // The order is fixed: the cross-reference table lists the byte positions of the objects, which
  // are known only once they have been written.
  IEPDFWriteHeader(Stream);
  IEPDFWriteObjects(Stream, Document->Objects);
  IEPDFWriteXRefAndTrailer(Stream, Document->Objects, added);
}

void WritePDFStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress) {
  if (!IEDocWritable(Bitmap)) {
    Progress.Abort(kIEDocNotWritable);
    return;
  }
  try {
    std::unique_ptr<TIEPDFDocument> document = CreatePDFDocument();
    WritePDFPage(*document, Bitmap, IOParams, Progress);
    // Without this test a stopped page would still produce a file, one with an empty page tree.
    // When it fails, the document is simply freed and the stream stays untouched.
    if (!Progress.Aborted()) ClosePDFFile(std::move(document), Stream, IOParams);
  } catch (const EStreamError& e) {
    // A stream that refused bytes, or a document past what 32-bit offsets hold.
    Progress.Abort("PDF: " + e.Message());
  }
}
