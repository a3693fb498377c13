#!/usr/bin/env bash
# Writes the small seed inputs of the fuzz targets into fuzz/corpus/<target>/.
# The seeds are hand-made cases of the file and text forms; rerun after editing.
set -euo pipefail
cd "$(dirname "$0")"

seed() {  # seed TARGET NAME PRINTF-FORMAT
  mkdir -p "corpus/$1"
  printf -- "$3" >"corpus/$1/$2"
}

# Firmware files, any bytes (fuzz_image_text).
t=fuzz_image_text
seed $t plain-s1 'S00600004844521B\nS1130000000102030405060708090A0B0C0D0E0F64\nS9030000FC\n'
seed $t header-s2-s3 'QP318 firmware\nversion 1\nS0030000FC\nS2080100001122334496\nS3090007FFFC0102030469\nS70500000000FA\n'
seed $t crlf-cr-eof 'S0030000FC\r\nS1070010AA\rBBCCDD11\r\nS10500200102D7\x1aS1050030FFFF00\n'
seed $t lower-case 'S0030000FC\ns1050000010203\nS1050010abcdef\nS1050020AbCd00'
seed $t outside-image 'S0030000FC\nS3090007FFFE0102030465\nS309800000000102030465\n'
seed $t short-records 'S0030000FC\nS1030000FC\nS2040000FF00\nS30500000000FA\nS100\n'
seed $t bad-hex 'S0030000FC\nS113GG00000102\n'
seed $t no-s0 'just a header\nS1050000010203\n'
seed $t deciphered-junk 'header\nVS\x41\x42\x43\n\x90\x91\x92\x93\x94\x95\x96\x97\nVSVS\n'

# The text after "S0", read plain and enciphered (fuzz_image_sfl).
t=fuzz_image_sfl
seed $t s1 '0600004844521B\nS1130000000102030405060708090A0B0C0D0E0F64\nS9030000FC\n'
seed $t s2-s3 '030000FC\nS2080100001122334496\nS3090007FFFC0102030469\nS70500000000FA'
seed $t overlap '030000FC\nS1070010AABBCCDD11\nS1050011EEFF00\n'
seed $t bad-hex '030000FC\nS1050000zz\n'

# A key position byte, then one line (fuzz_decipher_line).
t=fuzz_decipher_line
seed $t plain '\x00S1130000000102030405060708090A0B0C0D0E0F64'
seed $t vs-prefix '\x05VS0600004844521B'
seed $t vs-alone '\x2aVS'
seed $t wrap '\x01\x00\x01\x02\xff\xfe'
seed $t full-key '\x00abcdefghijklmnopqrstuvwxyzabcdefghijklmnopq'

# Texts to integers (fuzz_str_to_int).
t=fuzz_str_to_int
n=0
for text in '12' '  -2147483648' '2147483647' '2147483648' '+0' '$0C' '0x7fffffff' 'X80000000' \
            'xFFFFFFFF' '0X100000000' '-$10' '+' '$' '0x' '12 ' ' 7' '' 'COM3' '0012'; do
  seed $t "s$((n++))" "$text"
done

# Settings file contents (fuzz_settings).
t=fuzz_settings
seed $t number '4'
seed $t hex '$0C'
seed $t negative '-3'
seed $t trailing-space '12 '
seed $t lines '7\r\n9\n'
seed $t empty ''
seed $t letters 'COM3'

# Device node names, port names and device paths (fuzz_port_names).
t=fuzz_port_names
for text in ttyS0 ttyS31 ttyUSB0 ttyACM7 ttyAMA31 rfcomm0 ttyS32 ttyUSB01 ttyS-1 ttyUSB \
            COM1 COM160 COM161 COM0 COM01 COM99999999 /dev/ttyUSB0 /dev/ttyS /dev//ttyS0; do
  seed $t "$(echo "$text" | tr '/' '_')" "$text"
done
