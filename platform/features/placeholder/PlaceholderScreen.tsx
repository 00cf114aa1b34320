import { useMatches } from "@tanstack/react-router";

/** Stands in for screens that are not built yet, titled with the route's name. */
export default function PlaceholderScreen() {
  const title = useMatches({ select: (matches) => matches.at(-1)?.staticData.title ?? "" });
  return (
    <div className="p-6">
      <h1 className="text-xl font-semibold">{title}</h1>
    </div>
  );
}
