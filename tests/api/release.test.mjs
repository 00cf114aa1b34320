import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtemp, writeFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startService } from "../support/service.mjs";

let svc, releases, plain;
const feed = {
  version: "0.0.45",
  notes: "Faster sync",
  pub_date: "2026-12-01T10:00:00Z",
  platforms: { "linux-x86_64": { url: "http://127.0.0.1:14313/releases/tessarind-0.0.45.tar.gz", signature: "c2ln" } },
};
const pkg = Buffer.from([0x1f, 0x8b, 0x08, 0x00, 0xff, 0x00, 0x10]);

before(async () => {
  releases = await mkdtemp(join(tmpdir(), "tessarind-releases-"));
  await writeFile(join(releases, "latest.json"), JSON.stringify(feed));
  await writeFile(join(releases, "tessarind-0.0.45.tar.gz"), pkg);
  await writeFile(join(releases, ".hidden"), "no");
  svc = await startService({ apiPort: 14313, appPort: 14213, demo: false, releasesDir: releases });
  plain = await startService({ apiPort: 14314, appPort: 14214, demo: false });
});
after(async () => {
  await svc?.stop();
  await plain?.stop();
  await rm(releases, { recursive: true, force: true });
});

test("the release feed and the package it names are served from the releases folder", async () => {
  const latest = await fetch(`${svc.apiUrl}/latest.json`);
  assert.equal(latest.status, 200);
  assert.deepEqual(await latest.json(), feed);
  const download = await fetch(feed.platforms["linux-x86_64"].url);
  assert.equal(download.status, 200);
  assert.equal(download.headers.get("content-type"), "application/octet-stream");
  assert.deepEqual(Buffer.from(await download.arrayBuffer()), pkg);
});

test("nothing outside the releases folder is reachable, and no folder means no feed", async () => {
  for (const path of [
    "/releases/.hidden",
    "/releases/..%2Fsecrets.json",
    "/releases/%2e%2e/secrets.json",
    "/releases/missing.tar.gz",
  ]) {
    assert.equal((await fetch(svc.apiUrl + path)).status, 404, path);
  }
  assert.equal((await fetch(`${plain.apiUrl}/latest.json`)).status, 404);
});
