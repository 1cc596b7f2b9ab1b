// SPDX-License-Identifier: GPL-3.0-or-later
// Writes an LZH archive with jlha's library, which can pack the older
// methods that jlha's command line does not offer (-lh1-, -lzs-, -lz5-):
//   java -cp /usr/share/java/jlha.jar JlhaMethods.java ARCHIVE METHOD FILE...
// Level-1 headers, each file under its own name.
import java.io.*;
import jp.gr.java_conf.dangan.util.lha.*;

public class JlhaMethods {
    public static void main(String[] args) throws IOException {
        try (LhaOutputStream out = new LhaOutputStream(new FileOutputStream(args[0]))) {
            for (int i = 2; i < args.length; i++) {
                File f = new File(args[i]);
                LhaHeader h = new LhaHeader(f.getName());
                h.setCompressMethod(args[1]);
                h.setHeaderLevel(1);
                out.putNextEntry(h);
                try (InputStream in = new FileInputStream(f)) { in.transferTo(out); }
                out.closeEntry();
            }
        }
    }
}
