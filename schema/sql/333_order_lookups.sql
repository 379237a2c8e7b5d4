-- Orders are looked up by their outgoing number: a file of orders loaded checks each order
-- against those already there, and the deal orders made from exchange agreements check their
-- deal number. Without these indexes every lookup reads the whole table.
create index orders_contr_d_id on orders (contr_d_id);
create index order170_deal_num on order170 (deal_num);
