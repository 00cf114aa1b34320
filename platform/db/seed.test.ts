// @vitest-environment node
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { tarFileCount } from "./seed";

describe("tarFileCount", () => {
  it("counts the regular files of a gzipped tarball, not its directories or long-name records", () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "tessarind-seed-test-"));
    try {
      const data = path.join(dir, "data");
      fs.mkdirSync(path.join(data, "base/5"), { recursive: true });
      fs.mkdirSync(path.join(data, "pg_wal/archive_status"), { recursive: true });
      fs.writeFileSync(path.join(data, "PG_VERSION"), "17\n");
      fs.writeFileSync(path.join(data, "base/5/1259"), Buffer.alloc(8192 * 3 + 17, 1));
      fs.writeFileSync(path.join(data, "base/5/empty"), "");
      fs.writeFileSync(path.join(data, "pg_wal", "x".repeat(150)), "long name");
      const archive = path.join(dir, "data.tar.gz");
      execFileSync("tar", ["--format=gnu", "-czf", archive, "-C", data, "."]);
      expect(tarFileCount(new Uint8Array(fs.readFileSync(archive)))).toBe(4);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});
