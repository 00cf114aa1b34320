// The address of the data directory a new store starts from (see seed.ts); empty in tests.
declare module "virtual:store-seed" {
  const url: string;
  export default url;
}
