-- Numbers the depository sends take 64 bits: a received letter's file id in the sender's
-- numbering (CONTR_DOC_ID), and the serial number and the fraction of a security in the RZQ
-- bank's depository documents. The file database cannot change a column's type: each column is
-- added anew as bigint, filled from the old one, which then goes.
--@sqlite
alter table tranzit_files_dtl add column contr_doc_id_64 bigint;
update tranzit_files_dtl set contr_doc_id_64 = contr_doc_id;
alter table tranzit_files_dtl drop column contr_doc_id;
alter table tranzit_files_dtl rename column contr_doc_id_64 to contr_doc_id;

alter table depo_order_adm add column serial_number_64 bigint;
alter table depo_order_adm add column fraction_numerator_64 bigint;
alter table depo_order_adm add column fraction_denominator_64 bigint;
update depo_order_adm set serial_number_64 = serial_number,
    fraction_numerator_64 = fraction_numerator, fraction_denominator_64 = fraction_denominator;
alter table depo_order_adm drop column serial_number;
alter table depo_order_adm drop column fraction_numerator;
alter table depo_order_adm drop column fraction_denominator;
alter table depo_order_adm rename column serial_number_64 to serial_number;
alter table depo_order_adm rename column fraction_numerator_64 to fraction_numerator;
alter table depo_order_adm rename column fraction_denominator_64 to fraction_denominator;

alter table depo_order_inv add column serial_number_64 bigint;
alter table depo_order_inv add column fraction_numerator_64 bigint;
alter table depo_order_inv add column fraction_denominator_64 bigint;
update depo_order_inv set serial_number_64 = serial_number,
    fraction_numerator_64 = fraction_numerator, fraction_denominator_64 = fraction_denominator;
alter table depo_order_inv drop column serial_number;
alter table depo_order_inv drop column fraction_numerator;
alter table depo_order_inv drop column fraction_denominator;
alter table depo_order_inv rename column serial_number_64 to serial_number;
alter table depo_order_inv rename column fraction_numerator_64 to fraction_numerator;
alter table depo_order_inv rename column fraction_denominator_64 to fraction_denominator;
--@end
--@postgres
alter table tranzit_files_dtl alter column contr_doc_id type bigint;
alter table depo_order_adm alter column serial_number type bigint,
    alter column fraction_numerator type bigint, alter column fraction_denominator type bigint;
alter table depo_order_inv alter column serial_number type bigint,
    alter column fraction_numerator type bigint, alter column fraction_denominator type bigint;
--@end
