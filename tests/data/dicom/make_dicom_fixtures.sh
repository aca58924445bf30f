#!/usr/bin/env bash
# Makes the DICOM fixtures of this folder with dcmtk (scripts/setup installs it):
#   bash make_dicom_fixtures.sh
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# 7 x 5 signed 16-bit values from -1000 to 2999, three frames.
python3 -c "
import struct
v = [((i * 97 + f * 1234) % 4000) - 1000 for f in range(3) for i in range(35)]
open('$tmp/px.raw', 'wb').write(struct.pack('<%dh' % len(v), *v))
"
cat > "$tmp/ct.dump" <<DUMP
(0002,0010) UI =LittleEndianExplicit
(0008,0016) UI =SecondaryCaptureImageStorage
(0008,0018) UI [1.2.826.0.1.3680043.2.1125.1]
(0010,0010) PN [Muster^Erika]
(0028,0002) US 1
(0028,0004) CS [MONOCHROME2]
(0028,0008) IS [3]
(0028,0010) US 5
(0028,0011) US 7
(0028,0100) US 16
(0028,0101) US 16
(0028,0102) US 15
(0028,0103) US 1
(0028,1050) DS [40]
(0028,1051) DS [400]
(7fe0,0010) OW =$tmp/px.raw
DUMP
dump2dcm "$tmp/ct.dump" signed16_7x5x3.dcm
dcmcrle signed16_7x5x3.dcm signed16_7x5x3_rle.dcm
dcmcjpeg +el +sv 1 signed16_7x5x3.dcm signed16_7x5x3_lossless.dcm
dcmconv +tb signed16_7x5x3.dcm signed16_7x5x3_be.dcm
